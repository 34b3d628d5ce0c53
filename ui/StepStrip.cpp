#include "ui/StepStrip.h"

#include "ui/WindowTexts.h"

#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>

namespace {

// The steps in their order, as WindowTexts::stepNames names them.
const std::array<Phase, 4> phases { Phase::checkVersion, Phase::downloadAndVerify, Phase::installApplication,
    Phase::done };

// By a step's state: done, current, pending.
const std::array<QString, 3> markers { QStringLiteral("✓ "), QStringLiteral("● "), QStringLiteral("○ ") };

const std::array<QString, 4> numbers { QStringLiteral("① "), QStringLiteral("② "), QStringLiteral("③ "),
    QStringLiteral("④ ") };

// The state of `step` in phase `current`, as an index into `markers` and WindowTexts::spokenStates;
// before the first phase every step is pending.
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
    for (std::size_t i = 0; i < WindowTexts::stepNames.size(); ++i)
        items << prefixOf(i) + WindowTexts::stepNames[i];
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
    for (std::size_t i = 0; i < WindowTexts::stepNames.size(); ++i)
        items << WindowTexts::stepNames[i] + WindowTexts::stateSeparator
                + WindowTexts::spokenStates[stateOf(phases[i], current)];
    return items.join(WindowTexts::stepSeparator);
}

QString headingText(Phase current)
{
    switch (current) {
    case Phase::installApplication:
        return WindowTexts::headingInstalling;
    case Phase::done:
        return WindowTexts::headingCompleted;
    default:
        return WindowTexts::headingPreparing;
    }
}
