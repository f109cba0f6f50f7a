// The editor's "被询问人信息" group: the document type and its number with
// the ID-number rules, the interviewee's particulars and their lists, the
// photo frame, and the card, family and "同上" buttons.
// The layout is resources/ui/PersonPanel.ui.
#pragma once

#include "app/TranscriptRecord.h"
#include "devices/IdNumberRules.h"

#include <QGroupBox>

#include <memory>

class Database;
struct IdCardFields;
namespace Ui {
class PersonPanel;
}

class PersonPanel : public QGroupBox {
    Q_OBJECT
public:
    PersonPanel(Database& db, QWidget* parent = nullptr);
    ~PersonPanel() override;

    // The interviewee's fields, into a record and back.
    void writeTo(TranscriptRecord& r) const;
    void setFrom(const TranscriptRecord& r);

    QString name() const;
    // What a card (read here or sent by the card-reader program) says; the
    // number runs the ID-number rules.
    void applyCard(const IdCardFields& card);
    // After a successful read "读卡" stays off for this transcript.
    void disableCardReading();
    // The picture the photo frame shows; the default text when it does not load.
    void showPhoto(const QString& path);

    // What the unit and the kind show or enable.
    void showRelation(bool shown);
    void showTermAndCharge(bool shown);
    void enableGuardian(bool enabled);
    void setCommandsAvailable(bool cardReading, bool family);

signals:
    void readCardWanted();
    void familyWanted();
    // The sex decides the default photo.
    void sexChanged();
    // The officer typed an ID number from which the rules derived values;
    // they may touch fields outside this panel (the case number).
    void idNumberFilled(const IdNumberFill& fill);

private:
    void onIdNumberChanged(const QString& text);

    std::unique_ptr<Ui::PersonPanel> m_ui;
    Database& m_db;
    bool m_filling = false;
};
