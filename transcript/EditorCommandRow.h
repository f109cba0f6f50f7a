// The editor's command row: "保存", "打印", "开始问话", the interview clock,
// "法规查询", the save status and "菜单>". Features that need an outside
// party put their buttons into the row with addFeatureButton() when the
// installation sets that party up, so a plain installation shows the row
// as delivered. The layout is resources/ui/EditorCommandRow.ui.
#pragma once

#include <QWidget>

#include <memory>

class ClockButton;
class QPushButton;
namespace Ui {
class EditorCommandRow;
}

class EditorCommandRow : public QWidget {
    Q_OBJECT
public:
    explicit EditorCommandRow(QWidget* parent = nullptr);
    ~EditorCommandRow() override;

    ClockButton* clockButton() const;
    // When the transcript was last saved, or that a periodic save failed.
    void setStatus(const QString& text);
    void setCommandsAvailable(bool print, bool lawLookup);
    // A button of an optional feature, after "法规查询" and any added before;
    // the caller connects it.
    QPushButton* addFeatureButton(const QString& objectName, const QString& caption);

signals:
    void saveWanted();
    void printWanted();
    void startWanted();
    void lawLookupWanted();
    void menuWanted();

private:
    std::unique_ptr<Ui::EditorCommandRow> m_ui;
};
