#include "ui/StepStrip.h"

#include "ui/WindowTexts.h"

#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>

namespace {

// By a step's state: done, current, pending.
const std::array<QString, 3> markers { QStringLiteral("✓ "), QStringLiteral("● "), QStringLiteral("○ ") };

const std::array<QString, 4> numbers { QStringLiteral("① "), QStringLiteral("② "), QStringLiteral("③ "),
    QStringLiteral("④ ") };

// The state of step `i` in phase `n`, as an index into `markers` and WindowTexts::spokenStates.
std::size_t stateOf(qint64 i, qint64 n) { return i < n ? 0 : i == n ? 1 : 2; }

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

QString stepStripText(qint64 n)
{
    return stripOf([n](std::size_t i) { return markers[stateOf(qint64(i), n)]; });
}

QString stepStripAccessibleName(qint64 n)
{
    QStringList items;
    for (qint64 i = 0; i < qint64(WindowTexts::stepNames.size()); ++i)
        items << WindowTexts::stepNames[std::size_t(i)] + WindowTexts::stateSeparator
                + WindowTexts::spokenStates[stateOf(i, n)];
    return items.join(WindowTexts::stepSeparator);
}

QString headingText(qint64 n)
{
    if (n == 2)
        return WindowTexts::headingInstalling;
    if (n == 3)
        return WindowTexts::headingCompleted;
    return WindowTexts::headingPreparing;
}
