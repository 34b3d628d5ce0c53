#include "ui/StepStrip.h"

#include <QStringList>

#include <array>

QString stepStripText(qint64 n)
{
    static const std::array<QString, 4> names { QStringLiteral("检查版本"), QStringLiteral("下载与校验"),
        QStringLiteral("安装应用"), QStringLiteral("完成") };
    QStringList items;
    for (qint64 i = 0; i < qint64(names.size()); ++i) {
        const QString marker = i < n ? QStringLiteral("✓ ") : i == n ? QStringLiteral("● ") : QStringLiteral("○ ");
        items << marker + names[std::size_t(i)];
    }
    return items.join(QStringLiteral("     "));
}

QString headingText(qint64 n)
{
    if (n == 2)
        return QStringLiteral("正在安装 MIRVA");
    if (n == 3)
        return QStringLiteral("安装完成");
    return QStringLiteral("正在准备 MIRVA");
}
