#pragma once
// The variety list beside the request editor: a narrow bar at the left edge of the window, and
// the panel it opens over the editor with the list of species and varieties, searched by a click
// on the column's title. Opened from the bar, the panel slides back when the mouse leaves it;
// opened by "<" it stays until a choice or "Zpět".
#include <QFrame>

namespace kvor {

class TDBGrid;
class TDsMemTable;
class TRaDBSearch;

class TVarietyPanel : public QFrame {
    Q_OBJECT
public:
    // varieties: the variety list; area: the window's client area, which the panel covers.
    TVarietyPanel(TDsMemTable* varieties, QWidget* area);

    // keepOpen: stays open when the mouse leaves it.
    void Open(bool keepOpen);
    void Close();
    bool IsOpen() const { return isVisible(); }
    TDBGrid* Grid() const { return m_grid; }

signals:
    // "Převzít" or a double click on a row: the current variety is the user's choice.
    void taken();

protected:
    bool event(QEvent* event) override;

private:
    TDsMemTable* m_varieties;
    TDBGrid* m_grid;
    TRaDBSearch* m_search;
    bool m_keptOpen = false;
};

} // namespace kvor
