/*
 * Fills and reads the transcript-particulars group box. writeTo and setFrom copy its fields and
 * the three officers' details to and from a TranscriptRecord, and the fill methods load officers,
 * places and kinds from the database. The details live in m_asker1, m_asker2 and m_recorder, and
 * lookupOfficer refreshes them whenever a name box's text changes. m_filling is set while the code
 * itself repopulates boxes, so the resulting change signals neither emit kindChosen nor look up
 * officers mid-fill.
 */
#include "transcript/ParticularsPanel.h"

#include "transcript/EditorPanels.h"
#include "transcript/TranscriptStore.h"
#include "ui_ParticularsPanel.h"

namespace {

// The entry a stored person type selects; a stored text no entry matches is
// kept as one more entry, so saving again does not replace it.
void SetPersonType(QComboBox* box, const QString& stored) {
    // PersonTypeIndexOf is tried first, then the box's own texts. An empty stored text that
    // matches nothing leaves the current entry selected.
    int i = PersonTypeIndexOf(stored);
    if (i < 0)
        i = box->findText(stored);
    if (i < 0 && !stored.isEmpty()) {
        box->addItem(stored);
        i = box->count() - 1;
    }
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace

ParticularsPanel::ParticularsPanel(Database& db, QWidget* parent)
    : QGroupBox(parent), m_ui(std::make_unique<Ui::ParticularsPanel>()), m_db(db) {
    m_ui->setupUi(this);
    m_ui->personType->addItems(editor_lists::PersonTypes());
    m_ui->personType->setCurrentIndex(0);
    // Kept with the record but not offered on this form.
    ShowField(m_ui->personType, m_ui->personTypeLabel, false);
    ShowField(m_ui->kindList, m_ui->kindLabel, false);
    ShowField(m_ui->people, m_ui->peopleLabel, false);

    connect(m_ui->placeButton, &QPushButton::clicked, this, &ParticularsPanel::placeManagerWanted);
    // Only a change made by the officer emits kindChosen; setFrom and setKinds hold m_filling
    // while they change the list.
    connect(m_ui->kindList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            emit kindChosen();
    });
    // currentTextChanged also fires on typed edits, so each keystroke in a name box looks the
    // officer up again.
    connect(m_ui->askName1, &QComboBox::currentTextChanged, this,
            [this] { lookupOfficer(m_ui->askName1, m_asker1); });
    connect(m_ui->askName2, &QComboBox::currentTextChanged, this,
            [this] { lookupOfficer(m_ui->askName2, m_asker2); });
    connect(m_ui->recordName, &QComboBox::currentTextChanged, this,
            [this] { lookupOfficer(m_ui->recordName, m_recorder); });
}

ParticularsPanel::~ParticularsPanel() = default;

void ParticularsPanel::writeTo(TranscriptRecord& r) const {
    r.personType = m_ui->personType->currentText();
    r.kind = m_ui->kindList->currentText();
    r.caseNumber = m_ui->caseNumber->text();
    r.times = m_ui->times->text();
    r.startTime = m_ui->startTime->text();
    r.endTime = m_ui->endTime->text();
    r.place = m_ui->place->currentText();
    r.askName1 = m_ui->askName1->currentText();
    r.askName2 = m_ui->askName2->currentText();
    r.recordName = m_ui->recordName->currentText();
    r.people = m_ui->people->text();
    // The hidden officer details travel with the record as they stand after the last lookup or
    // setFrom.
    r.asker1 = m_asker1;
    r.asker2 = m_asker2;
    r.recorder = m_recorder;
}

void ParticularsPanel::setFrom(const TranscriptRecord& r) {
    // Holding m_filling keeps the kind change below from emitting kindChosen, and keeps the name
    // boxes from running lookups before the stored details are copied in.
    m_filling = true;
    SetPersonType(m_ui->personType, r.personType);
    // A kind the type no longer offers is still the transcript's kind.
    QComboBox* kinds = m_ui->kindList;
    // An empty kind is not added to the list.
    if (!r.kind.isEmpty() && kinds->findText(r.kind) < 0)
        kinds->addItem(r.kind);
    kinds->setCurrentIndex(kinds->findText(r.kind));
    m_ui->caseNumber->setText(r.caseNumber);
    m_ui->times->setText(r.times);
    m_ui->startTime->setText(r.startTime);
    m_ui->endTime->setText(r.endTime);
    SetComboText(m_ui->place, r.place);
    SetComboText(m_ui->askName1, r.askName1);
    SetComboText(m_ui->askName2, r.askName2);
    SetComboText(m_ui->recordName, r.recordName);
    m_ui->people->setText(r.people);
    m_filling = false;

    // The stored certificate numbers and posts stay; what the row does not
    // keep comes from the officer table when the officer is still there.
    m_asker1 = r.asker1;
    m_asker2 = r.asker2;
    m_recorder = r.recorder;
    for (auto [box, details] :
         {std::pair{m_ui->askName1, &m_asker1}, std::pair{m_ui->askName2, &m_asker2},
          std::pair{m_ui->recordName, &m_recorder}}) {
        OfficerDetails found;
        if (!LookupOfficer(m_db, box->currentText(), found))
            continue;
        // For an officer still in the table, unit and ID number always come from the table.
        // Certificate and post come from it only when the record left them empty.
        details->unit = found.unit;
        details->idNumber = found.idNumber;
        if (details->certificate.isEmpty())
            details->certificate = found.certificate;
        if (details->post.isEmpty())
            details->post = found.post;
    }
}

void ParticularsPanel::setKinds(const QStringList& kinds, const QString& selected) {
    m_filling = true;
    m_ui->kindList->clear();
    m_ui->kindList->addItems(kinds);
    // Clearing the selection first means an empty or unoffered `selected` leaves no kind chosen,
    // since findText gives -1.
    m_ui->kindList->setCurrentIndex(-1);
    if (!selected.isEmpty())
        m_ui->kindList->setCurrentIndex(m_ui->kindList->findText(selected));
    m_filling = false;
}

QString ParticularsPanel::kind() const {
    return m_ui->kindList->currentText();
}

void ParticularsPanel::fillOfficers(const QString& currentOfficer) {
    // Loads the lists before m_filling is set, then fills the three boxes.
    const OfficerLists lists = LoadOfficerLists(m_db, currentOfficer);
    m_filling = true;
    m_ui->askName1->clear();
    m_ui->askName1->addItems(lists.askers);
    m_ui->askName2->clear();
    m_ui->askName2->addItems(lists.askers);
    m_ui->recordName->clear();
    m_ui->recordName->addItems(lists.recorders);
    m_ui->askName1->setCurrentIndex(lists.asker1Index);
    // The edit text is set after the index, so askName1 can show a name that is not one of the
    // list entries.
    m_ui->askName1->setEditText(lists.asker1Text);
    m_ui->askName2->setCurrentIndex(lists.asker2Index);
    m_ui->recordName->setCurrentIndex(lists.recorderIndex);
    m_filling = false;
    // The lookups were suppressed while filling, so they run here once m_filling is clear.
    lookupOfficer(m_ui->askName1, m_asker1);
    lookupOfficer(m_ui->askName2, m_asker2);
    lookupOfficer(m_ui->recordName, m_recorder);
}

void ParticularsPanel::fillPlaces() {
    m_ui->place->clear();
    m_ui->place->addItems(LoadPlaces(m_db));
    // Selects the first place, or none when the database has no places.
    m_ui->place->setCurrentIndex(m_ui->place->count() > 0 ? 0 : -1);
}

void ParticularsPanel::lookupAskers() {
    lookupOfficer(m_ui->askName1, m_asker1);
    lookupOfficer(m_ui->askName2, m_asker2);
}

void ParticularsPanel::lookupOfficer(QComboBox* box, OfficerDetails& details) {
    // While the panel is filling, the details are left as they are.
    if (m_filling)
        return;
    // A name the officer table does not have has no details: the previous
    // officer's certificate, post and ID number must not stay with it.
    if (!LookupOfficer(m_db, box->currentText(), details))
        details = {};
}

void ParticularsPanel::enablePeople(bool enabled) {
    m_ui->people->setEnabled(enabled);
}

QString ParticularsPanel::endTime() const {
    return m_ui->endTime->text();
}

void ParticularsPanel::setStartTime(const QString& text) {
    m_ui->startTime->setText(text);
}

void ParticularsPanel::setEndTime(const QString& text) {
    m_ui->endTime->setText(text);
}

void ParticularsPanel::setTimes(const QString& text) {
    m_ui->times->setText(text);
}

void ParticularsPanel::setPlaceManagerAvailable(bool available) {
    EnableEditorCommand(m_ui->placeButton, available);
}
