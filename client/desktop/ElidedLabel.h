#pragma once

#include <QLabel>

// A one-line label that shortens its text in the middle to the room it gets and shows the
// whole text in its tooltip, so that a long text neither widens the window nor is cut off.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFitting();

    QString m_fullText;
};
