/*
 * Runs the installer and exits with its result.
 */
#include "ui/Entry.h"
#include "ui/InstallerDelegate.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Declared after application, so destroyed before it.
    const auto delegate = std::make_unique<InstallerDelegate>();
    return runInstaller(delegate.get());
}
