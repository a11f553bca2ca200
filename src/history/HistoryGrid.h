#pragma once
// The grid of a history window: the one dataset grid in its lazy mode over the listing query, which
// reads the query's stored result in place (a row is decoded only when the view paints it), so a
// listing of tens of thousands of requests shows at once and takes no second copy. The view's
// current row and the query's current record follow each other, so the bound detail fields show
// the row the user picked. Each column is as wide as designed, or as its title and its widest
// value need in the grid's font when that is more, so that lot numbers and dates are never cut.
#include "history/HistoryKinds.h"
#include "widgets/DataSetTableModel.h"

namespace kvor {

class TZQuery;

// The grid's columns as the kind designs them.
QList<TGridColumn> historyGridColumns(const QList<THistoryColumn>& columns);

// A lazy grid model over the query, with the kind's columns.
TDataSetTableModel* makeHistoryGridModel(TZQuery& query, TDataSource* source,
                                         const QList<THistoryColumn>& columns, QObject* parent);

class THistoryGrid : public TDBGrid {
    Q_OBJECT
public:
    THistoryGrid(TDataSetTableModel* model, QList<THistoryColumn> columns, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    int columnWidthFor(int column) override;

private:
    // The width a cell needs to show the text whole, as the style lays a cell out.
    int cellWidthFor(const QString& text);
    int titleWidthFor(const QString& title) const;

    QList<THistoryColumn> m_columns;
};

} // namespace kvor
