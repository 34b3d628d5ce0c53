#include "ui/StepStrip.h"

#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>

namespace {

const std::array<QString, 4> names { QStringLiteral("检查版本"), QStringLiteral("下载与校验"),
    QStringLiteral("安装应用"), QStringLiteral("完成") };

// By a step's state: done, current, pending.
const std::array<QString, 3> markers { QStringLiteral("✓ "), QStringLiteral("● "), QStringLiteral("○ ") };
const std::array<QString, 3> spokenStates { QStringLiteral("已完成"), QStringLiteral("进行中"),
    QStringLiteral("未开始") };

const std::array<QString, 4> numbers { QStringLiteral("① "), QStringLiteral("② "), QStringLiteral("③ "),
    QStringLiteral("④ ") };

// The state of step `i` in phase `n`, as an index into the tables above.
std::size_t stateOf(qint64 i, qint64 n) { return i < n ? 0 : i == n ? 1 : 2; }

// Each step's name after the prefix `prefixOf(i)` gives step `i`, as the strip shows them.
QString stripOf(const std::function<QString(std::size_t)>& prefixOf)
{
    QStringList items;
    for (std::size_t i = 0; i < names.size(); ++i)
        items << prefixOf(i) + names[i];
    return items.join(QStringLiteral("     "));
}

} // namespace

QString stepStripNumberedText()
{
    return stripOf([](std::size_t i) { return numbers[i]; });
}

QString stepStripText(qint64 n)
{
    return stripOf([n](std::size_t i) { return markers[stateOf(qint64(i), n)]; });
}

QString stepStripAccessibleName(qint64 n)
{
    QStringList items;
    for (qint64 i = 0; i < qint64(names.size()); ++i)
        items << names[std::size_t(i)] + QStringLiteral("：") + spokenStates[stateOf(i, n)];
    return items.join(QStringLiteral("；"));
}

QString headingText(qint64 n)
{
    if (n == 2)
        return QStringLiteral("正在安装 MIRVA");
    if (n == 3)
        return QStringLiteral("安装完成");
    return QStringLiteral("正在准备 MIRVA");
}
