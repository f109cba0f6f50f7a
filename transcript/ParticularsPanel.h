// The editor's "笔录基本信息" group: person type, kind, case number, times,
// start and end, place, the three officers and who else was present. The
// officers' details (certificate, unit, post, ID number) are looked up by
// name and travel with the record without being shown.
// The layout is resources/ui/ParticularsPanel.ui.
#pragma once

#include "app/TranscriptRecord.h"

#include <QGroupBox>

#include <memory>

class Database;
class QComboBox;
namespace Ui {
class ParticularsPanel;
}

class ParticularsPanel : public QGroupBox {
    Q_OBJECT
public:
    ParticularsPanel(Database& db, QWidget* parent = nullptr);
    ~ParticularsPanel() override;

    // The panel's fields and officer details, into a record and back.
    void writeTo(TranscriptRecord& r) const;
    void setFrom(const TranscriptRecord& r);

    // The kinds the transcript type offers; `selected` is chosen when
    // offered, else no kind is.
    void setKinds(const QStringList& kinds, const QString& selected);
    QString kind() const;
    // The officer lists with the current officer first, their details looked up.
    void fillOfficers(const QString& currentOfficer);
    void fillPlaces();
    // The two questioners' details as the officer table has them now.
    void lookupAskers();
    // A kind enables "到场人：".
    void enablePeople(bool enabled);

    QString endTime() const;
    void setStartTime(const QString& text);
    void setEndTime(const QString& text);
    void setTimes(const QString& text);
    void setPlaceManagerAvailable(bool available);

signals:
    // The officer chose another kind (not the editor filling the list).
    void kindChosen();
    // "管理" beside the place.
    void placeManagerWanted();

private:
    void lookupOfficer(QComboBox* box, OfficerDetails& details);

    std::unique_ptr<Ui::ParticularsPanel> m_ui;
    Database& m_db;
    OfficerDetails m_asker1, m_asker2, m_recorder;
    bool m_filling = false;
};
