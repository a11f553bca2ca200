/*
 * Builds the help menu, in which each item either hands a document from the program folder to the
 * desktop or shows the About box with the program version. fillHelpMenu walks a fixed table in its
 * order and turns each nameless entry into a separator.
 */
#include "splash/HelpMenu.h"

#include "platform/SystemInfo.h"
#include "widgets/DocumentOpen.h"
#include "widgets/MessageBox.h"

#include <QMenu>

namespace kvor::help {

QString aboutText(const QString& version) {
    return QStringLiteral("Verze ") + version;
}

void openHelpDocument(const QString& fileName, QWidget* owner) {
    openDocumentOrTell(fileName, owner);
}

void showAbout(QWidget* owner) {
    TMessageBox box(owner);
    box.Ask(aboutText(sys::programVersion()), TMsgIcon::Information, {QStringLiteral("OK")});
}

void fillHelpMenu(QMenu* menu, QWidget* owner) {
    struct Item {
        const char* name;
        QString text;
        QString document; // empty: the About box
    };
    // A null name marks a separator; an empty document means the About box instead of a file.
    const Item items[] = {
        {"Popisprogramu1", QStringLiteral("Popis programu"), kManual},
        {"Posledni1", QStringLiteral("Poslední změny"), kChanges},
        {nullptr, QString(), QString()},
        {"Licence1", QStringLiteral("Licenční ujednání"), kLicence},
        {"Oprogramu1", QStringLiteral("O programu"), QString()},
    };
    for (const Item& item : items) {
        if (!item.name) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setObjectName(QString::fromLatin1(item.name));
        // Copied so the lambda keeps its own string after the local table is gone.
        const QString document = item.document;
        // With owner as the connection's context, the actions stop reacting once owner is
        // destroyed.
        if (document.isEmpty())
            QObject::connect(action, &QAction::triggered, owner, [owner] { showAbout(owner); });
        else
            QObject::connect(action, &QAction::triggered, owner,
                             [document, owner] { openHelpDocument(document, owner); });
    }
}

} // namespace kvor::help
