/*
 * TMessageBox holds a caption, a text, an icon and buttons, and asks through the interaction seam.
 * The desktop implementation builds one TMessageBoxWindow per question. The window shows the icon,
 * the plain text and up to three buttons numbered from 1, and ends with the pressed button's
 * number; Escape and the frame's close button end it with 2. messageLines turns carriage returns
 * into line feeds for display.
 */
#include "widgets/MessageBox.h"

#include "widgets/WindowKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <stdexcept>

namespace kvor {

namespace {

// Information, and any value not listed, falls through to the information icon.
QStyle::StandardPixmap iconPixmap(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgIcon::Stop:
        return QStyle::SP_MessageBoxCritical;
    case TMsgIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case TMsgIcon::Information:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

QString messageLines(const QString& text) {
    QString lines = text;
    // The pairs are replaced first: "a\r\nb" becomes "a\nb", whereas replacing lone carriage
    // returns first would give "a\n\nb", an extra blank line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

// ---------------------------------------------------------------------------------------------

TMessageBox::TMessageBox(QWidget* owner) : m_owner(owner) {}

void TMessageBox::SetButtons(const QStringList& captions) {
    // The check throws before anything is stored, so the box keeps its previous buttons.
    if (captions.size() > kMaxButtons) throw std::invalid_argument("TMessageBox: more than three buttons");
    m_buttons = captions.isEmpty() ? QStringList{QStringLiteral("OK")} : captions;
}

int TMessageBox::Execute() {
    return interaction().Ask(TMsgBoxQuestion{m_caption, m_text, m_icon, m_buttons}, m_owner);
}

int TMessageBox::Ask(const QString& text, TMsgIcon icon, const QStringList& buttons) {
    // Buttons are set first, so a list that throws leaves the text and the icon unchanged too.
    SetButtons(buttons);
    m_text = text;
    m_icon = icon;
    return Execute();
}

// ---------------------------------------------------------------------------------------------

TMessageBoxWindow::TMessageBoxWindow(const TMsgBoxQuestion& question, QWidget* parent) : QDialog(parent) {
    setWindowTitle(question.Caption);
    setModal(true);
    // A message box has nothing to resize and no help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    // The icon is scaled to the style's message-box icon size.
    int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(iconPixmap(question.Icon), nullptr, this).pixmap(extent, extent));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_textLabel = new QLabel(messageLines(question.Text), this);
    m_textLabel->setObjectName(QStringLiteral("Text"));
    // The text may quote what the user typed; it is never markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setTextInteractionFlags(Qt::NoTextInteraction);

    auto* message = new QHBoxLayout;
    message->setSpacing(16);
    message->addWidget(icon, 0, Qt::AlignTop);
    message->addWidget(m_textLabel, 1, Qt::AlignVCenter);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // An empty list still gives one "OK" button, so m_buttons.first() below never meets an empty
    // list.
    QStringList captions = question.Buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : question.Buttons;
    // Unlike SetButtons, the window drops captions past the third without complaint.
    for (int i = 0; i < captions.size() && i < TMessageBox::kMaxButtons; ++i) {
        auto* button = new QPushButton(captions[i], this);
        int number = i + 1;
        button->setObjectName(QStringLiteral("Button%1").arg(number));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumWidth(75);
        // With autoDefault on, Enter presses whichever button has focus.
        button->setAutoDefault(true);
        // Each button captures its own number by value, so exec returns 1, 2 or 3 by button.
        connect(button, &QPushButton::clicked, this, [this, number] { done(number); });
        row->addWidget(button);
        m_buttons << button;
    }
    row->addStretch(1);
    m_buttons.first()->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(16);
    layout->addLayout(message);
    layout->addLayout(row);
    // The window takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* TMessageBoxWindow::Button(int number) const {
    // Numbers outside 1 to ButtonCount give nullptr.
    return number >= 1 && number <= m_buttons.size() ? m_buttons[number - 1] : nullptr;
}

QString TMessageBoxWindow::ShownText() const {
    return m_textLabel->text();
}

void TMessageBoxWindow::reject() {
    // A closed box answers 2, like the second button, so the caller cannot tell the two apart;
    // with a single button the answer is still 2.
    done(TMessageBox::kClosedResult);
}

void TMessageBoxWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, whatever window owns it.
    centerOnScreen(this, parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen());
    // The first button takes focus after the window is shown and placed, so Enter answers 1.
    m_buttons.first()->setFocus(Qt::OtherFocusReason);
}

} // namespace kvor
