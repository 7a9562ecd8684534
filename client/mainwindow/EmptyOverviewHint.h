#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

// The line above an empty overview that says what to do next, with the button that does
// it: connect first, then create a job. It hides itself as soon as the overview has a row.
class EmptyOverviewHint : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyOverviewHint(QTreeWidget *overview, QWidget *parent = nullptr);

    void setConnected(bool connected);
    QPushButton *createButton() const { return m_create; }
    QString text() const;

signals:
    void createRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow();
    void retranslate();

    QTreeWidget *m_overview = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_create = nullptr;
    bool m_connected = false;
};
