/*
 * Builds the interviewee group box, copies its fields to and from a TranscriptRecord, and applies
 * identity-card data. An ID number typed in the ID-number field runs IdNumberRules with today's
 * date and a database lookup. Any message it returns is shown as a warning, and derived values are
 * emitted as idNumberFilled for the editor to apply, since they may reach beyond this panel.
 * m_filling is held throughout setFrom so that loading a record does not run those rules.
 */
#include "transcript/PersonPanel.h"

#include "app/Clock.h"
#include "devices/IdCard.h"
#include "transcript/EditorPanels.h"
#include "transcript/Keywords.h"
#include "ui/Prompt.h"
#include "ui_PersonPanel.h"

#include <optional>

PersonPanel::PersonPanel(Database& db, QWidget* parent)
    : QGroupBox(parent), m_ui(std::make_unique<Ui::PersonPanel>()), m_db(db) {
    m_ui->setupUi(this);
    m_ui->documentType->addItem(QStringLiteral("居民身份证"));
    m_ui->sex->addItems(editor_lists::Sexes());
    // The birthday starts at today's date from CurrentClock, until a record or card sets it.
    m_ui->birthday->setDate(CurrentClock().now().date());
    m_ui->nation->addItem(QStringLiteral("汉族"));
    m_ui->education->addItems(editor_lists::Educations());
    m_ui->political->addItems(editor_lists::Politicals());
    m_ui->nationality->addItems(editor_lists::Nationalities());
    m_ui->workYears->addItems(editor_lists::WorkYears());

    // Education and work years start with no entry chosen; political starts on "普通公民".
    m_ui->education->setCurrentIndex(-1);
    m_ui->political->setCurrentText(QStringLiteral("普通公民"));
    m_ui->workYears->setCurrentIndex(-1);
    // These fields start hidden. In this file only relation is shown again, through showRelation.
    const std::pair<QWidget*, QLabel*> hidden[] = {
        {m_ui->formerName, m_ui->formerNameLabel},
        {m_ui->nickname, m_ui->nicknameLabel},
        {m_ui->job, m_ui->jobLabel},
        {m_ui->workYears, m_ui->workYearsLabel},
        {m_ui->guardian, m_ui->guardianLabel},
        {m_ui->guardianAddress, m_ui->guardianAddressLabel},
        {m_ui->relation, m_ui->relationLabel},
    };
    for (auto [field, label] : hidden)
        ShowField(field, label, false);

    connect(m_ui->readCardButton, &QPushButton::clicked, this, &PersonPanel::readCardWanted);
    connect(m_ui->familyButton, &QPushButton::clicked, this, &PersonPanel::familyWanted);
    // "同上" copies the birth address into the current address.
    connect(m_ui->sameAsAboveButton, &QPushButton::clicked, this,
            [this] { m_ui->nowAddress->setText(m_ui->birthAddress->text()); });
    connect(m_ui->sex, &QComboBox::currentTextChanged, this, &PersonPanel::sexChanged);
    // A text change from setFrom is ignored through m_filling; a change from typing or from
    // applyCard runs the ID-number rules.
    connect(m_ui->idNumber, &QLineEdit::textChanged, this, &PersonPanel::onIdNumberChanged);
    // Another document than the identity card allows a longer number.
    connect(m_ui->documentType, &QComboBox::activated, this,
            [this] { m_ui->idNumber->setMaxLength(kDocumentNumberLength); });
}

PersonPanel::~PersonPanel() = default;

void PersonPanel::writeTo(TranscriptRecord& r) const {
    r.idNumber = m_ui->idNumber->text();
    r.name = m_ui->name->text();
    r.sex = m_ui->sex->currentText();
    r.age = m_ui->age->text();
    r.birthday = m_ui->birthday->date();
    r.nation = m_ui->nation->currentText();
    r.education = m_ui->education->currentText();
    r.political = m_ui->political->currentText();
    r.nationality = m_ui->nationality->currentText();
    r.telephone = m_ui->telephone->text();
    r.formerName = m_ui->formerName->text();
    r.nickname = m_ui->nickname->text();
    r.birthAddress = m_ui->birthAddress->text();
    r.nowAddress = m_ui->nowAddress->text();
    r.workUnit = m_ui->workUnit->text();
    r.job = m_ui->job->text();
    r.workYears = m_ui->workYears->currentText();
    r.guardian = m_ui->guardian->text();
    r.guardianAddress = m_ui->guardianAddress->text();
    r.term = m_ui->term->text();
    r.charge = m_ui->charge->text();
    r.relation = m_ui->relation->text();
}

void PersonPanel::setFrom(const TranscriptRecord& r) {
    m_filling = true;
    m_ui->idNumber->setText(r.idNumber);
    m_ui->name->setText(r.name);
    SetComboText(m_ui->sex, r.sex);
    m_ui->age->setText(r.age);
    // An invalid stored birthday keeps the date the picker already shows.
    if (r.birthday.isValid())
        m_ui->birthday->setDate(r.birthday);
    SetComboText(m_ui->nation, r.nation);
    SetComboText(m_ui->education, r.education);
    SetComboText(m_ui->political, r.political);
    SetComboText(m_ui->nationality, r.nationality);
    m_ui->telephone->setText(r.telephone);
    m_ui->formerName->setText(r.formerName);
    m_ui->nickname->setText(r.nickname);
    m_ui->birthAddress->setText(r.birthAddress);
    m_ui->nowAddress->setText(r.nowAddress);
    m_ui->workUnit->setText(r.workUnit);
    m_ui->job->setText(r.job);
    SetComboText(m_ui->workYears, r.workYears);
    m_ui->guardian->setText(r.guardian);
    m_ui->guardianAddress->setText(r.guardianAddress);
    m_ui->term->setText(r.term);
    m_ui->charge->setText(r.charge);
    m_ui->relation->setText(r.relation);
    m_filling = false;
}

QString PersonPanel::name() const {
    return m_ui->name->text();
}

void PersonPanel::applyCard(const IdCardFields& card) {
    m_ui->name->setText(card.name);
    // The sex is chosen by index, so card.sexIndex must follow the order of editor_lists::Sexes().
    m_ui->sex->setCurrentIndex(card.sexIndex);
    SetComboText(m_ui->nation, card.nation);
    // The number is set only when the card has one; m_filling is not held, so idNumberFilled may
    // be emitted here.
    if (card.idNumber)
        m_ui->idNumber->setText(*card.idNumber); // runs the ID-number rules
    // The birthday, birth address and age are written after the number, with an invalid card
    // birthday leaving the picker alone.
    if (card.birthday().isValid())
        m_ui->birthday->setDate(card.birthday());
    m_ui->birthAddress->setText(card.address);
    m_ui->age->setText(QString::number(card.age));
}

void PersonPanel::disableCardReading() {
    m_ui->readCardButton->setEnabled(false);
}

void PersonPanel::showPhoto(const QString& path) {
    QLabel* frame = m_ui->photo;
    QPixmap picture(path);
    // A path that does not load clears any previous picture and shows the "照片" text instead.
    if (picture.isNull()) {
        frame->setPixmap({});
        frame->setText(QStringLiteral("照片"));
        return;
    }
    // The picture is stretched to the frame size minus 2 pixels each way, ignoring its aspect
    // ratio.
    frame->setPixmap(picture.scaled(frame->size() - QSize(2, 2), Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation));
}

void PersonPanel::showRelation(bool shown) {
    ShowField(m_ui->relation, m_ui->relationLabel, shown);
}

void PersonPanel::showTermAndCharge(bool shown) {
    ShowField(m_ui->term, m_ui->termLabel, shown);
    ShowField(m_ui->charge, m_ui->chargeLabel, shown);
}

void PersonPanel::enableGuardian(bool enabled) {
    m_ui->guardian->setEnabled(enabled);
    m_ui->guardianAddress->setEnabled(enabled);
}

void PersonPanel::setCommandsAvailable(bool cardReading, bool family) {
    EnableEditorCommand(m_ui->readCardButton, cardReading);
    EnableEditorCommand(m_ui->familyButton, family);
}

void PersonPanel::onIdNumberChanged(const QString& text) {
    if (m_filling)
        return;
    // Gives the rules a lookup by ID number: the matching person's fields as a list, or nullopt
    // when the database has no such person.
    auto findPerson = [this](const QString& id) -> std::optional<QStringList> {
        PersonInfo person;
        if (!FindPersonInfo(m_db, id, person))
            return std::nullopt;
        return QStringList(person.fields.begin(), person.fields.end());
    };
    const IdNumberFill fill = IdNumberRules(text, CurrentClock().now().date(), m_db, findPerson);
    // A message is shown whether or not any values were derived.
    if (!fill.message.isEmpty())
        Messages().show(window(), fill.message, Prompt::Icon::Warning);
    // The signal is emitted only when the rules derived something to fill in.
    if (fill.derived())
        emit idNumberFilled(fill);
}
