#pragma once

#include "protocol/HistoryMessages.h"

#include <QWidget>

class OutputViewer;
class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class UseTableModel;

// A job's run history in the job view: its uses as a table, newest first, failures in red,
// only the failures when so chosen, and below it what the chosen use wrote. It asks for the
// list when it is shown and when the job's newest use changes while it shows, and for a
// use's output when that use is chosen; answers to anything it no longer shows are let go.
// Where there is no history to show, a sentence says why.
class HistoryTab : public QWidget
{
    Q_OBJECT

public:
    // Why there is nothing to show, or that there is.
    enum class State { Uses, NotSaved, NotConnected, Asking, NoUses, NoHistory, Unreadable };

    explicit HistoryTab(QWidget *parent = nullptr);

    // The job whose history shows; empty for a job that was never saved and has none.
    void setJob(const QString &name);
    const QString &job() const { return m_job; }
    // Whether the service the job belongs to can be asked now.
    void setConnected(bool connected);
    // The job list's number of the job's newest ended use: the list is asked for again when
    // it changes while the tab shows.
    void setLastUse(qint64 id);
    State state() const { return m_state; }

    UseTableModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    OutputViewer *viewer() const { return m_viewer; }

public slots:
    // Asks for the list again (the Refresh button).
    void refresh();
    // An answer to a question asked through historyWanted(); one no longer wanted is let go.
    void showAnswer(const HistoryQuery &asked, const HistoryMessages::Answer &answer);
    // The service keeps no history, or its answer cannot be read.
    void showUnavailable(bool unreadable);

signals:
    void historyWanted(const HistoryQuery &query);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setState(State state);
    // The list query that the tab shows the answer to now.
    HistoryQuery listQuery() const;
    void askForOutput();
    qint64 chosenUse() const;

    QString m_job;
    bool m_connected = false;
    // -1 until the job list told it.
    qint64 m_lastUse = -1;
    State m_state = State::NotSaved;
    // The use whose output is shown or asked for; 0 for none.
    qint64 m_outputUse = 0;

    QCheckBox *m_failedOnly = nullptr;
    QPushButton *m_refresh = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_note = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableView *m_table = nullptr;
    UseTableModel *m_model = nullptr;
    OutputViewer *m_viewer = nullptr;
};
