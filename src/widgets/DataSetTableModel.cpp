/*
 * Presents a TDataSet as a Qt table model and shows it in a read-only, single-row-selection grid.
 * In copied mode, Reload walks the whole dataset once and keeps each record's bookmark and display
 * texts. In lazy mode, only the record count and the column fields are kept, and each value is
 * read through the row reader when the view asks for it. Signals from the data source drive the
 * updates. While a record is being edited, the walk is put off through m_reloadWanted and a
 * zero-interval timer. The grid selects the model's current row, and a row the user picks moves
 * the dataset through SetCurrentRow.
 */
#include "widgets/DataSetTableModel.h"

#include "widgets/ErrorBox.h"

#include <QHeaderView>

namespace kvor {

namespace {

// The narrowest a user can drag a column; designed columns are wider.
constexpr int kLeastColumnWidth = 4;

// Holds back the dataset's scroll events and its bound controls while the grid walks it: the
// walk is the grid's business, not a move of the user's.
class QuietWalk {
public:
    // The scroll handlers are taken out of the dataset here and put back in the destructor, so
    // they come back even when the walk throws.
    explicit QuietWalk(TDataSet& dataSet)
        : m_dataSet(dataSet), m_beforeScroll(std::exchange(dataSet.BeforeScroll, nullptr)),
          m_afterScroll(std::exchange(dataSet.AfterScroll, nullptr)) {
        m_dataSet.DisableControls();
    }
    ~QuietWalk() {
        m_dataSet.BeforeScroll = std::move(m_beforeScroll);
        m_dataSet.AfterScroll = std::move(m_afterScroll);
        m_dataSet.EnableControls();
    }
    QuietWalk(const QuietWalk&) = delete;
    QuietWalk& operator=(const QuietWalk&) = delete;

private:
    TDataSet& m_dataSet;
    TDataSet::Event m_beforeScroll;
    TDataSet::Event m_afterScroll;
};

// Gives one flag per column. A null field (a column whose name the dataset does not have) counts
// as not numeric, so its cells align left.
QList<bool> numericColumns(const QList<TField*>& fields) {
    QList<bool> numeric;
    for (TField* f : fields)
        numeric << (f && (isIntegerType(f->DataType()) || isFloatType(f->DataType())));
    return numeric;
}

// Sets the flag for its scope and clears it to false on the way out, even on an exception; it does
// not restore an earlier value.
struct Flag {
    bool& flag;
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
};

} // namespace

// The single-shot, zero-interval timer gathers several change signals into one Reload after
// control returns to the event loop. The flag is checked again because a Reload in between may
// already have done the work.
TDataSetTableModel::TDataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(0);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] {
        if (m_reloadWanted) Reload();
    });
}

// Ownership is set after SetDataSource, which clears m_ownsSource for any source it is given.
TDataSetTableModel::TDataSetTableModel(TDataSet* dataSet, QObject* parent) : TDataSetTableModel(parent) {
    SetDataSource(new TDataSource(dataSet, this));
    m_ownsSource = true;
}

// The old connections go first, so the old source's signals stop reaching this model; an owned old
// source is deleted later. Ends with a Reload even when the new source is null, which then clears
// the rows.
void TDataSetTableModel::SetDataSource(TDataSource* source) {
    if (m_source == source) return;
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (m_ownsSource && m_source) m_source->deleteLater();
    m_ownsSource = false;
    m_source = source;
    if (m_source) {
        m_connections
            << connect(m_source, &TDataSource::dataSetChanged, this, &TDataSetTableModel::onDataSetChanged)
            << connect(m_source, &TDataSource::scrolled, this, &TDataSetTableModel::onScrolled)
            << connect(m_source, &TDataSource::recordChanged, this, &TDataSetTableModel::onRecordChanged)
            << connect(m_source, &TDataSource::stateChanged, this, &TDataSetTableModel::onStateChanged);
    }
    Reload();
}

void TDataSetTableModel::SetRowReader(TRowReader reader) {
    m_rowReader = std::move(reader);
    Reload();
}

// The reset covers the change in column count, and the Reload that follows reads the cells for the
// new columns.
void TDataSetTableModel::SetColumns(const QList<TGridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    endResetModel();
    emit columnsChanged();
    Reload();
}

// Each added column goes through SetColumns, so every call costs a model reset and a full reload.
void TDataSetTableModel::AddColumn(const QString& fieldName, const QString& title, int width) {
    QList<TGridColumn> columns = m_columns;
    columns << TGridColumn{fieldName, title, width};
    SetColumns(columns);
}

// With no designed columns, the columns come from the dataset's fields (m_autoColumns).
QString TDataSetTableModel::ColumnFieldName(int column) const {
    const QList<TGridColumn>& columns = m_columns.isEmpty() ? m_autoColumns : m_columns;
    return column >= 0 && column < columns.size() ? columns[column].FieldName : QString();
}

int TDataSetTableModel::ColumnWidth(int column) const {
    const QList<TGridColumn>& columns = m_columns.isEmpty() ? m_autoColumns : m_columns;
    return column >= 0 && column < columns.size() ? columns[column].Width : 0;
}

TBookmark TDataSetTableModel::RowBookmark(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].Bookmark : TBookmark();
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return Lazy() ? m_lazyRows : int(m_rows.size());
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(m_columns.isEmpty() ? m_autoColumns.size() : m_columns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
    const int row = index.row(), column = index.column();
    if (!index.isValid() || row >= rowCount()) return QVariant();
    // In lazy mode the column count comes from m_lazyFields; in copied mode it comes from the
    // cells of the row.
    if (Lazy() ? column >= m_lazyFields.size() : column >= m_rows[row].Cells.size()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (!Lazy()) return m_rows[row].Cells[column];
        // A column whose field was not found shows an empty text.
        if (const TField* field = m_lazyFields[column])
            return valueDisplayText(field->DataType(), m_rowReader(row, *field));
        return QString();
    case Qt::TextAlignmentRole: {
        const QList<TGridColumn>& columns = m_columns.isEmpty() ? m_autoColumns : m_columns;
        Qt::Alignment align = column < columns.size() ? columns[column].ValueAlign : Qt::Alignment();
        // Without a designed alignment, a numeric column aligns right; for example an integer
        // field gives AlignRight|AlignVCenter.
        if (!align) align = column < m_numeric.size() && m_numeric[column] ? Qt::AlignRight : Qt::AlignLeft;
        return int(align | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const QList<TGridColumn>& columns = m_columns.isEmpty() ? m_autoColumns : m_columns;
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size()) return QVariant();
    const TGridColumn& column = columns[section];
    if (role == Qt::DisplayRole) return column.Title.isEmpty() ? column.FieldName : column.Title;
    // A zero TitleAlign returns no value, so the header's own alignment applies.
    if (role == Qt::TextAlignmentRole && column.TitleAlign) return int(column.TitleAlign | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TDataSetTableModel::TitleClick(int column) {
    if (column < 0 || column >= columnCount()) return;
    emit titleClicked(column, ColumnFieldName(column));
}

// The walk is allowed only in browse state with nothing modified and controls enabled. Moving
// during an edit would leave the edited record, and disabled controls mean a walk is already under
// way, including this model's own QuietWalk.
bool TDataSetTableModel::canWalk() const {
    TDataSet* ds = DataSet();
    return ds && ds->State() == TDataSetState::dsBrowse && !ds->Modified() && !ds->ControlsDisabled();
}

QList<TField*> TDataSetTableModel::columnFields() const {
    QList<TField*> fields;
    TDataSet* ds = DataSet();
    const QList<TGridColumn>& columns = m_columns.isEmpty() ? m_autoColumns : m_columns;
    for (const TGridColumn& column : columns)
        fields << (ds && ds->Active() ? ds->FindField(column.FieldName) : nullptr);
    return fields;
}

QStringList TDataSetTableModel::readCells(const QList<TField*>& fields) const {
    QStringList cells;
    cells.reserve(fields.size());
    for (TField* field : fields)
        cells << fieldDisplayText(field);
    return cells;
}

// Auto columns are dropped only when there are no designed columns. The reset happens only when
// something is kept, and currentRowChanged(-1) is emitted only if the row was not already -1.
void TDataSetTableModel::clearRows() {
    m_reloadWanted = false;
    bool columnsGo = m_columns.isEmpty() && !m_autoColumns.isEmpty();
    if (!m_rows.isEmpty() || columnsGo || m_lazyRows || !m_lazyFields.isEmpty()) {
        beginResetModel();
        m_rows.clear();
        m_rowOf.clear();
        m_lazyFields.clear(); // they go with the dataset's fields
        m_lazyRows = 0;
        if (columnsGo) m_autoColumns.clear();
        endResetModel();
        if (columnsGo) emit columnsChanged();
    }
    if (m_currentRow != -1) {
        m_currentRow = -1;
        emit currentRowChanged(-1);
    }
}

// Builds one column per field, 64 wide. With designed columns the auto list becomes empty. Returns
// whether the list differs from the one kept, so callers can emit columnsChanged.
bool TDataSetTableModel::takeColumns(TDataSet& dataSet) {
    QList<TGridColumn> autoColumns;
    if (m_columns.isEmpty())
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            autoColumns << TGridColumn{dataSet.Fields(i)->FieldName(), QString(), 64};
    const bool changed = autoColumns != m_autoColumns;
    m_autoColumns = autoColumns;
    return changed;
}

// Always resets the model and forces currentRowChanged, since the fields and the record count may
// both be new.
void TDataSetTableModel::reloadLazy() {
    m_reloadWanted = false;
    TDataSet& ds = *DataSet();
    const bool columnsChange = takeColumns(ds);
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    m_lazyFields = columnFields();
    m_numeric = numericColumns(m_lazyFields);
    m_lazyRows = ds.RecordCount();
    endResetModel();
    if (columnsChange) emit columnsChanged();
    updateCurrentRow(true);
}

void TDataSetTableModel::Reload() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) {
        clearRows();
        return;
    }
    if (Lazy()) {
        reloadLazy();
        return;
    }
    // A later browse-state change or the timer runs the walk once m_reloadWanted is set.
    if (!canWalk()) {
        // Walking now would drop what is being edited: show what can be shown and walk later.
        m_reloadWanted = true;
        refreshCurrentRow();
        updateCurrentRow(false);
        return;
    }
    m_reloadWanted = false;

    const bool columnsChange = takeColumns(*ds);
    const QList<TField*> fields = columnFields();
    const QList<bool> numeric = numericColumns(fields);

    QList<Row> rows;
    try {
        Flag loading(m_loading);
        QuietWalk quiet(*ds);
        // The position is taken inside QuietWalk, so the walk's moves call no scroll handlers.
        TBookmark here = ds->GetBookmark();
        bool wasEof = ds->Eof(), wasBof = ds->Bof();
        ds->First();
        while (!ds->Eof()) {
            rows << Row{ds->GetBookmark(), readCells(fields)};
            ds->Next();
        }
        // Back to the record and the ends of data as they were, so that a caller's loop goes on.
        if (!here.isEmpty()) {
            // Stepping past the end again restores Eof, and stepping before the start restores
            // Bof. With an empty bookmark the dataset stays where the walk ended.
            ds->GotoBookmark(here);
            if (wasEof) ds->Next();
            if (wasBof) ds->Prior();
        }
    } catch (const std::exception& error) {
        // The rows read before the failure are still compared and used below.
        showErrorBox(errorText(error));
    }

    // Any change in the sequence of bookmarks resets the model. For example, a deleted record
    // turns 3 rows into 2, which resets the model and rebuilds the bookmark-to-row map.
    if (columnsChange || rows.size() != m_rows.size() ||
        !std::equal(rows.begin(), rows.end(), m_rows.begin(),
                    [](const Row& a, const Row& b) { return a.Bookmark == b.Bookmark; })) {
        beginResetModel();
        m_rows = std::move(rows);
        m_numeric = numeric;
        m_rowOf.clear();
        for (int i = 0; i < m_rows.size(); ++i)
            m_rowOf.insert(m_rows[i].Bookmark, i);
        endResetModel();
        if (columnsChange) emit columnsChanged();
        updateCurrentRow(true);
        return;
    }
    m_numeric = numeric;
    // Same bookmarks but other cells: dataChanged covers every row, so the selection and scroll
    // position stay.
    if (rows != m_rows) {
        // Same records, other values: keep the view's position and selection.
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    }
    updateCurrentRow(false);
}

// In lazy mode the row is RecNo - 1, so RecNo 1 gives row 0. In copied mode it comes from the
// bookmark map, which gives -1 for a record not present at the last walk. A forced call emits even
// when the row is unchanged.
void TDataSetTableModel::updateCurrentRow(bool force) {
    TDataSet* ds = DataSet();
    int row = -1;
    if (ds && ds->Active() && !ds->IsEmpty())
        row = Lazy() ? ds->RecNo() - 1 : m_rowOf.value(ds->GetBookmark(), -1);
    if (row == m_currentRow && !force) return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

// Re-reads only the current record's cells and emits dataChanged for that row, and only when a
// text differs.
void TDataSetTableModel::refreshCurrentRow() {
    TDataSet* ds = DataSet();
    if (Lazy()) return; // nothing kept: a value is read when it is shown
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    int row = m_rowOf.value(ds->GetBookmark(), -1);
    if (row < 0) return;
    QStringList cells = readCells(columnFields());
    if (cells == m_rows[row].Cells) return;
    m_rows[row].Cells = cells;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The timer restarts on each call, so several requests give one Reload.
void TDataSetTableModel::scheduleReload() {
    m_reloadWanted = true;
    m_reloadTimer.start();
}

// m_loading drops the signals the model's own walk causes. m_moving drops a reload for a move the
// grid itself made, because the row's position is already known.
void TDataSetTableModel::onDataSetChanged() {
    if (m_loading) return;
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) {
        clearRows(); // the fields are about to go
        return;
    }
    updateCurrentRow(false);
    refreshCurrentRow();
    // The lazy mode keeps nothing to bring up to date: its rows change only with the state.
    if (!m_moving && !Lazy()) scheduleReload();
}

void TDataSetTableModel::onScrolled() {
    if (m_loading) return;
    updateCurrentRow(false);
}

void TDataSetTableModel::onRecordChanged(TField*) {
    if (m_loading) return;
    refreshCurrentRow();
}

// In copied mode a reload put off during an edit runs once the dataset is back in browse state.
void TDataSetTableModel::onStateChanged(TDataSetState state) {
    if (m_loading) return;
    if (state == TDataSetState::dsInactive) {
        clearRows();
        return;
    }
    if (Lazy()) {
        // Opened anew: other fields and another count of rows.
        reloadLazy();
        return;
    }
    if (state == TDataSetState::dsBrowse && m_reloadWanted) scheduleReload();
}

// Lazy mode moves by a relative distance. For example, row 5 with RecNo 3 gives MoveBy(3), and a
// distance of zero skips the move.
void TDataSetTableModel::SetCurrentRow(int row) {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= rowCount()) return;
    if (Lazy()) {
        if (const int distance = row - (ds->RecNo() - 1)) {
            Flag moving(m_moving);
            runGuarded([&] { ds->MoveBy(distance); });
        }
        updateCurrentRow(false);
        return;
    }
    const TBookmark& target = m_rows[row].Bookmark;
    // A move is also made when the row is already current but the dataset is being edited, so that
    // the move ends the edit.
    if (ds->GetBookmark() != target || ds->State() != TDataSetState::dsBrowse) {
        bool wasEditing = ds->State() != TDataSetState::dsBrowse;
        {
            Flag moving(m_moving);
            runGuarded([&] { ds->GotoBookmark(target); });
        }
        // The reload is scheduled rather than run, since the posted record may change the rows.
        if (wasEditing) scheduleReload(); // the edit was posted on the way
    }
    updateCurrentRow(false);
}

// ---------------------------------------------------------------------------------------------
// TDBGrid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
    // Whole-row, single selection with no editing: the grid only shows and selects records.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // Qt's default least width is the font's widest glyph, which widens the narrow designed
    // columns (an 18-pixel unit column) with fonts that carry wide glyphs; a designed width is kept.
    horizontalHeader()->setMinimumSectionSize(kLeastColumnWidth);
    // Header clicks go to the model, which checks the column and emits titleClicked with the field
    // name.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_model) m_model->TitleClick(column);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowDoubleClicked(index.row());
    });
}

// setModel gives the view a new selection model, so the connection to selectionModel() is made
// after it, to reach the current one.
void TDBGrid::SetGridModel(TDataSetTableModel* model) {
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model = model;
    setModel(model);
    if (!model) return;
    m_connections << connect(model, &TDataSetTableModel::titleClicked, this, &TDBGrid::titleClicked)
                  << connect(model, &TDataSetTableModel::currentRowChanged, this, &TDBGrid::showCurrentRow)
                  << connect(model, &TDataSetTableModel::columnsChanged, this, &TDBGrid::applyColumnWidths)
                  << connect(model, &QAbstractItemModel::modelReset, this,
                             [this] {
                                 applyColumnWidths();
                                 showCurrentRow(m_model->CurrentRow());
                             })
                  << connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                             [this](const QModelIndex& current) {
                                 // m_following is set while showCurrentRow moves the selection.
                                 // Without it, the grid's own selection change would call
                                 // SetCurrentRow and move the dataset back into the model.
                                 if (!m_following && m_model && current.isValid())
                                     m_model->SetCurrentRow(current.row());
                             });
    applyColumnWidths();
    showCurrentRow(model->CurrentRow());
}

void TDBGrid::applyColumnWidths() {
    if (!m_model) return;
    for (int i = 0; i < m_model->columnCount(); ++i)
        setColumnWidth(i, columnWidthFor(i));
}

// Returns the model's width, either the designed one or 64 for an auto column.
int TDBGrid::columnWidthFor(int column) {
    return m_model->ColumnWidth(column);
}

void TDBGrid::showCurrentRow(int row) {
    if (!m_model) return;
    Flag following(m_following);
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    // Keeps the column the user was in, clamped to the last column when the count has dropped.
    int column = std::max(0, currentIndex().column());
    QModelIndex index = m_model->index(row, std::min(column, std::max(0, m_model->columnCount() - 1)));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

} // namespace kvor
