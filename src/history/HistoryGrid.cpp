/*
 * Builds the history grid. historyGridColumns turns each designed column into a grid column.
 * makeHistoryGridModel sets up a model that reads a cell from the query only when the view asks
 * for it. THistoryGrid sizes each column by its designed width, its title and its Fits sample, and
 * redoes this when the font or style changes.
 */
#include "history/HistoryGrid.h"

#include "server/ZQuery.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyleOptionHeader>

namespace kvor {

QList<TGridColumn> historyGridColumns(const QList<THistoryColumn>& columns) {
    QList<TGridColumn> grid;
    for (const THistoryColumn& c : columns)
        grid << TGridColumn{c.Field, c.Title, c.Width, c.TitleAlign, c.ValueAlign};
    return grid;
}

TDataSetTableModel* makeHistoryGridModel(TZQuery& query, TDataSource* source,
                                         const QList<THistoryColumn>& columns, QObject* parent) {
    auto* model = new TDataSetTableModel(parent);
    // The reader keeps a pointer to the query, so the query must outlive the model.
    model->SetRowReader([q = &query](int row, const TField& field) { return q->ValueAt(row, field); });
    model->SetColumns(historyGridColumns(columns));
    model->SetDataSource(source);
    return model;
}

THistoryGrid::THistoryGrid(TDataSetTableModel* model, QList<THistoryColumn> columns, QWidget* parent)
    : TDBGrid(parent), m_columns(std::move(columns)) {
    // Every row is one line high: the view need not measure rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 4; a 16-pixel font gives 20-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // The narrow columns (request type, unit) are narrower than the style's least section.
    horizontalHeader()->setMinimumSectionSize(8);
    SetGridModel(model);
}

void THistoryGrid::changeEvent(QEvent* event) {
    TDBGrid::changeEvent(event);
    // A new font or style changes the text metrics, so row height and column widths are measured
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        applyColumnWidths();
    }
}

int THistoryGrid::cellWidthFor(const QString& text) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // HasDisplay makes the style count the text when it sizes the cell.
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    // The grid line takes a pixel of the column.
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() +
           (showGrid() ? 1 : 0);
}

int THistoryGrid::titleWidthFor(const QString& title) const {
    QHeaderView* header = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.fontMetrics = header->fontMetrics();
    option.text = title;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

int THistoryGrid::columnWidthFor(int column) {
    // Columns beyond the kind's list keep the base grid's width.
    if (column < 0 || column >= m_columns.size()) return TDBGrid::columnWidthFor(column);
    const THistoryColumn& c = m_columns[column];
    // An empty title measures the field name, which the header shows instead. A designed 60 with a
    // title needing 52 stays 60; a date sample needing 70 then makes it 70.
    int width = std::max(c.Width, titleWidthFor(c.Title.isEmpty() ? c.Field : c.Title));
    if (!c.Fits.isEmpty()) width = std::max(width, cellWidthFor(c.Fits));
    return width;
}

} // namespace kvor
