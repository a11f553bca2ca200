/*
 * Turns field values into display text and links controls to a dataset. TDataSource follows one
 * dataset, splits its data events into separate signals and reports the dataset as inactive once
 * it is destroyed. TFieldDataLink binds one field name of a source for a control: it turns the
 * source's signals into refresh and stateChanged, and lets the control write through Edit and
 * Write. While Edit or Write runs, the link holds back refresh, so the echo of its own write does
 * not reload the control.
 */
#include "widgets/DataSource.h"

#include "platform/EmptyDate.h"

namespace kvor {

// A null field gives empty text.
QString fieldDisplayText(const TField* field) {
    return field ? valueDisplayText(field->DataType(), field->Value()) : QString();
}

QString valueDisplayText(TFieldType type, const QVariant& value) {
    // An invalid variant, meaning no value, shows as empty text.
    if (!value.isValid()) return QString();
    switch (type) {
    case ftDate:
        if (isEmptyDate(value.toDate())) return QString();
        break;
    case ftDateTime:
        // A date-time is blank only when its date is the empty date and its time is exactly
        // midnight; the empty date at 10:30 is still shown.
        if (isEmptyDate(value.toDateTime()) && value.toDateTime().time() == QTime(0, 0)) return QString();
        break;
    default:
        break;
    }
    return variantToText(value);
}

TDataSource::TDataSource(TDataSet* dataSet, QObject* parent) : QObject(parent) {
    // The signals emitted from here reach no one, because nothing can have connected to this
    // object yet.
    SetDataSet(dataSet);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    // Setting the same dataset again emits nothing.
    if (m_dataSet == dataSet) return;
    if (m_dataSet) {
        // The old dataset's connections are dropped first, so its events stop arriving before the
        // new dataset is connected.
        disconnect(m_connection);
        disconnect(m_destroyed);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_connection = connect(m_dataSet, &TDataSet::dataEvent, this, &TDataSource::onDataEvent);
        // A dataset that goes before its controls leaves them empty, not dangling.
        m_destroyed = connect(m_dataSet, &QObject::destroyed, this, [this] {
            // Reports dsInactive itself instead of asking State() about a dataset that is going
            // away.
            emit stateChanged(TDataSetState::dsInactive);
            emit dataSetChanged();
        });
    }
    // Every change, including one to no dataset (which State() turns into dsInactive), tells
    // listeners the new state and asks for a refresh.
    emit stateChanged(State());
    emit dataSetChanged();
}

TDataSetState TDataSource::State() const {
    return m_dataSet ? m_dataSet->State() : TDataSetState::dsInactive;
}

bool TDataSource::Active() const {
    return m_dataSet && m_dataSet->Active();
}

bool TDataSource::Editing() const {
    TDataSetState state = State();
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

TField* TDataSource::Field(const QString& name) const {
    // Neither an inactive dataset nor an empty name is looked up.
    if (!Active() || name.isEmpty()) return nullptr;
    return m_dataSet->FindField(name);
}

bool TDataSource::Edit() {
    if (Editing()) return true;
    // Editing starts only from browse and only with autoEdit on; any other state answers false
    // without touching the dataset.
    if (!m_autoEdit || State() != TDataSetState::dsBrowse) return false;
    m_dataSet->Edit();
    // Returns the state the dataset actually reached, because Edit may leave it in browse.
    return Editing();
}

void TDataSource::onDataEvent(TDataEvent event, TField* field) {
    switch (event) {
    case TDataEvent::FieldChange:
        emit recordChanged(field);
        break;
    case TDataEvent::RecordChange:
        // A record-wide change is passed on as a null field, which every field link treats as its
        // own.
        emit recordChanged(nullptr);
        break;
    case TDataEvent::DataSetChange:
        emit dataSetChanged();
        break;
    case TDataEvent::DataSetScroll:
        emit scrolled();
        break;
    case TDataEvent::UpdateState:
        emit stateChanged(State());
        break;
    }
}

// ---------------------------------------------------------------------------------------------

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

void TFieldDataLink::SetDataSource(TDataSource* source) {
    if (m_source == source) return;
    // All old connections go before the new ones are made, so switching sources never delivers a
    // signal twice.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (m_source) {
        m_connections << connect(m_source, &TDataSource::dataSetChanged, this,
                                 &TFieldDataLink::forwardRefresh)
                      << connect(m_source, &TDataSource::scrolled, this, &TFieldDataLink::forwardRefresh)
                      << connect(m_source, &TDataSource::recordChanged, this,
                                 &TFieldDataLink::onRecordChanged)
                      << connect(m_source, &TDataSource::stateChanged, this, &TFieldDataLink::stateChanged)
                      << connect(m_source, &QObject::destroyed, this, [this] {
                             // The connections die with the sender, so the list is only emptied.
                             m_connections.clear();
                             emit stateChanged();
                             emit refresh();
                         });
    }
    emit stateChanged();
    emit refresh();
}

void TFieldDataLink::SetFieldName(const QString& name) {
    if (m_fieldName == name) return;
    m_fieldName = name;
    emit stateChanged();
    emit refresh();
}

TField* TFieldDataLink::Field() const {
    // The field is looked up anew on each call, so it is null while the dataset is inactive or
    // lacks the name.
    return m_source ? m_source->Field(m_fieldName) : nullptr;
}

bool TFieldDataLink::Editing() const {
    return m_source && m_source->Editing();
}

bool TFieldDataLink::CanModify() const {
    TField* field = Field();
    if (!field || field->ReadOnly()) return false;
    if (m_source->Editing()) return true;
    // When not yet editing, the answer depends on whether autoEdit could start an edit in browse
    // and whether the field's dataset can be modified.
    return m_source->AutoEdit() && m_source->State() == TDataSetState::dsBrowse &&
           field->DataSet()->CanModify();
}

bool TFieldDataLink::Edit() {
    if (!m_source) return false;
    // The counter, which Done lowers again on any return or exception, silences forwardRefresh
    // while Edit runs. A counter rather than a flag lets Write call Edit inside its own guard: the
    // count goes 1, 0, then 1 around SetValue.
    ++m_writing;
    struct Done {
        int& count;
        ~Done() { --count; }
    } done{m_writing};
    // True only when the source is editing and the field exists.
    return m_source->Edit() && Field();
}

bool TFieldDataLink::Write(const QVariant& value) {
    if (!Edit()) return false;
    TField* field = Field();
    ++m_writing;
    struct Done {
        int& count;
        ~Done() { --count; }
    } done{m_writing};
    // SetValue raises a FieldChange that comes back through onRecordChanged; m_writing keeps it
    // from refreshing the writing control.
    field->SetValue(value);
    return true;
}

void TFieldDataLink::onRecordChanged(TField* field) {
    // Field names are compared case-insensitively; a null field (the whole record) always
    // refreshes.
    if (field && field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) != 0) return;
    forwardRefresh();
}

void TFieldDataLink::forwardRefresh() {
    // Only refresh is held back; stateChanged is connected straight through and always arrives.
    if (m_writing > 0) return;
    emit refresh();
}

} // namespace kvor
