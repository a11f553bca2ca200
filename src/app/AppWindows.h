#pragma once
// What every window of the program shares: how modal windows are shown (one seam that tests
// answer), the busy cursor, centring.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace kvor {

// Shows a modal window and returns its result. When an answerer is set (tests), the window is shown
// without a modal loop and the answerer acts on it instead of the user; its return value is the result.
using DialogAnswerer = std::function<int(QDialog& dialog)>;
int execDialog(QDialog& dialog);
void setDialogAnswerer(DialogAnswerer answerer);

// Sets an answerer for the lifetime of the scope and puts the previous one back afterwards.
class DialogAnswerScope {
public:
    explicit DialogAnswerScope(DialogAnswerer answerer);
    ~DialogAnswerScope();
    DialogAnswerScope(const DialogAnswerScope&) = delete;
    DialogAnswerScope& operator=(const DialogAnswerScope&) = delete;

private:
    DialogAnswerer m_previous;
};

// The busy cursor for the lifetime of the object.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void restore();

private:
    bool m_active;
};

void centerOnScreen(QWidget* window);

// The application's name, font substitutes and default font; the program calls it once the
// application object exists, and so do the tests that look at its windows. The name is not a
// display name: the window system would then add it to every title, and each window's title is
// exactly the text it sets.
void setUpApplication();

// Qt's own texts (context menus of the fields, the buttons and texts of the file and printer
// dialogs) come in Czech from Qt's translation. The folders where it is looked for, in order:
// beside the program (the package ships it there), then Qt's own translations.
inline const QString kQtTranslation = QStringLiteral("qtbase_cs");
QStringList qtTranslationFolders();
// Installs the first translation found in the folders and returns its file; empty when none was
// found, and Qt's texts stay English.
QString installQtTranslation(const QStringList& folders = qtTranslationFolders());

} // namespace kvor
