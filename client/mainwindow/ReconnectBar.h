#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class SessionKeeper;

// The status bar's word on a lost connection, "Connection lost; trying again in 8 s
// (attempt 4)", with the buttons to try at once or to stop trying. Hidden while there is
// nothing to say.
class ReconnectBar : public QWidget
{
    Q_OBJECT

public:
    ReconnectBar(SessionKeeper *keeper, QWidget *parent = nullptr);

    QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showStatus(const QString &text);
    void retranslate();

    SessionKeeper *m_keeper = nullptr;
    QLabel *m_label = nullptr;
    QToolButton *m_tryNow = nullptr;
    QToolButton *m_stop = nullptr;
};
