#pragma once
// The modal dialog shown while a conversion job runs: stage text, gauge, Cancel that becomes
// Close once the job has ended. It is the job's host: the job's calls run here, on the GUI
// thread, while the job waits.
#include <QDialog>
#include <QStringList>

#include "OutputWord/OutputWord.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace qm::app {

class TfrmProgress final : public QDialog, public IJobHost {
  Q_OBJECT

 public:
  explicit TfrmProgress(QWidget* owner);
  ~TfrmProgress() override;

  // The job, created by the window and started when the dialog is shown. Not owned.
  TOutputWord* OutputWord = nullptr;
  // Whether the saved document is handed to the desktop to open.
  bool OpenDocuments = true;

  QLabel* Label1;
  QLabel* lbInfo;
  QProgressBar* Gauge1;
  QPushButton* btnCancel;
  QLabel* lbSkipped;
  QListWidget* lstSkipped;

  bool JobEnded() const { return ended_; }
  const QStringList& Skipped() const { return skipped_; }

  // IJobHost: called from the job thread.
  void UpdateProgress(const JobReport& r) override;
  bool AskDeniedFile(const String& message) override;
  void Warning(const String& message) override;
  void OpenDocument(const String& file) override;

  void btnCancelClick();

  // The red line: where the document is being written (empty: not known yet); once the job
  // has ended, where it was written, or that none was.
  void ShowOutput(const QString& path);
  const QString& OutputPath() const { return outputPath_; }

 signals:
  // Emitted on the GUI thread after each report has been shown, while the job waits.
  void progressUpdated(const QString& info, int position);
  // Emitted once the job has reported its end.
  void jobEnded();

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // close box and Esc

 private:
  void FormShow();
  void ShowReport(const JobReport& r);
  void ShowSkipped();
  void SetOutputLine(const QString& line, bool red);

  bool started_ = false;
  bool ended_ = false;
  bool cancelling_ = false;
  QStringList skipped_;
  QString outputPath_;
};

}  // namespace qm::app
