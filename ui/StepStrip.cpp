#include "ui/StepStrip.h"

#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>

namespace {

// The steps in their order, each with the name the strip shows for it.
const std::array<Phase, 4> phases { Phase::checkVersion, Phase::downloadAndVerify, Phase::installApplication,
    Phase::done };
const std::array<QString, 4> names { QStringLiteral("检查版本"), QStringLiteral("下载与校验"),
    QStringLiteral("安装应用"), QStringLiteral("完成") };

// By a step's state: done, current, pending.
const std::array<QString, 3> markers { QStringLiteral("✓ "), QStringLiteral("● "), QStringLiteral("○ ") };
const std::array<QString, 3> spokenStates { QStringLiteral("已完成"), QStringLiteral("进行中"),
    QStringLiteral("未开始") };

const std::array<QString, 4> numbers { QStringLiteral("① "), QStringLiteral("② "), QStringLiteral("③ "),
    QStringLiteral("④ ") };

// The state of `step` in phase `current`, as an index into the tables above; before the first
// phase every step is pending.
std::size_t stateOf(Phase step, std::optional<Phase> current)
{
    if (!current || step > *current)
        return 2;
    return step < *current ? 0 : 1;
}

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

QString stepStripText(Phase current)
{
    return stripOf([current](std::size_t i) { return markers[stateOf(phases[i], current)]; });
}

QString stepStripAccessibleName(std::optional<Phase> current)
{
    QStringList items;
    for (std::size_t i = 0; i < names.size(); ++i)
        items << names[i] + QStringLiteral("：") + spokenStates[stateOf(phases[i], current)];
    return items.join(QStringLiteral("；"));
}

QString headingText(Phase current)
{
    switch (current) {
    case Phase::installApplication:
        return QStringLiteral("正在安装 MIRVA");
    case Phase::done:
        return QStringLiteral("安装完成");
    default:
        return QStringLiteral("正在准备 MIRVA");
    }
}
