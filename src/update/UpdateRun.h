#pragma once
// The update run of the main window (Akt_prg): the working window while the check runs, the
// messages of its result, and the hand-off to the installer of a newer build.
#include <QChar>
#include <QString>
#include <optional>

class QWidget;

namespace kvor {

class TMessageBox;

class TUpdateRun {
public:
    enum Mode { Startup = 0, Menu = 1 }; // at start-up only a newer build is reported

    static QString workingText() { return QStringLiteral("Trivan05 - kontrola nové verze"); }
    static QString failedText() { return QStringLiteral("Chyba připojení."); }
    static QString signatureText() {
        return QStringLiteral("Podpis nové verze nesouhlasí, instalace neproběhne.");
    }
    static QString driveText() {
        return QStringLiteral("Hodnota Drive v souboru Trivan05.ini obsahuje uvozovky. "
                              "Novou verzi nelze instalovat, dokud ji neopravíte.");
    }
    static QString currentText() { return QStringLiteral("Není nová verze."); }
    static QString installQuestion() {
        return QStringLiteral("Nová verze programu Kvor.\rChcete instalovat?");
    }
    static QString installButton() { return QStringLiteral("Instalovat"); }
    static QString postponeButton() { return QStringLiteral("Odložit"); }

    // The owner is the main window: closing it, or a request to end the program, ends the wait.
    TUpdateRun(TMessageBox& dotaz, QWidget* owner);

    // Runs the check and reports it after the mode. A signature that does not verify, and a drive
    // prefix that would break out of the installer's quoted argument (the check then does not
    // run), are reported in both modes: they do not mend themselves. True when the user chose to install: the
    // installer has been started and the program has to end. A version file without a second line
    // raises EUpdateError after the working window has closed.
    bool Execute(int mode);

    // The last check's result ('A', 'N', 'E'), empty before one ran or when it raised.
    QChar Result() const { return m_result; }

    // The address the connections are made from; unset: the first IPv4 address of the host name.
    std::optional<QString> LocalAddress;

private:
    bool handOff(const QString& drive);

    TMessageBox& m_dotaz;
    QWidget* m_owner;
    QChar m_result;
};

} // namespace kvor
