#pragma once
// The request editor: the six groups of the request's fields, built from the field table alone,
// with the focus order taken from the same table. Enter moves on like Tab. The editor knows its
// controls and what the user does to them; what that does to the request is the window's.
#include "app/RequestFields.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QToolButton;

namespace kvor {

class TDataSource;

class TRequestEditor : public QWidget {
    Q_OBJECT
public:
    TRequestEditor(TDataSource* request, QWidget* parent);

    // The control bound to a request field; nullptr for a name the table has not.
    QWidget* FieldControl(const QString& fieldName) const { return m_controls.value(fieldName); }
    // The whole focus order: the fields, the window's command buttons at their places, the
    // editor's own buttons.
    QList<QWidget*> FocusOrder() const { return m_focusOrder; }
    // Sets the focus order with the window's command buttons (kCommandCount of them, in order).
    void SetFocusOrder(const QList<QWidget*>& commands);

signals:
    // The user left a control with a rule of its own.
    void exited(kvor::TExitRule rule);
    // The "T" button of a field.
    void savedTextsClicked(const QString& fieldName);
    // "<" and "4. - 10.".
    void varietiesClicked();
    void moreCropsClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeControl(QWidget* group, const TRequestField& row);
    QToolButton* makeButton(QWidget* group, const TRequestField& row);
    void bindEnterAsTab(QWidget* control);

    TDataSource* m_request;
    QHash<QString, QWidget*> m_controls;
    QList<QToolButton*> m_textButtons;
    QHash<QString, QToolButton*> m_buttons; // the button beside a field (not "T")
    QList<QWidget*> m_focusOrder;
    QList<QWidget*> m_enterAsTab;
};

} // namespace kvor
