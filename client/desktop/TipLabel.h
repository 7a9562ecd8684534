#pragma once

#include <QLabel>
#include <QPointer>

#include <QMessageBox>

// A small clickable hint icon; a click shows its what's-this text in a message box.
class TipLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TipLabel(QWidget *parent = nullptr);

    // Opens the hint box without waiting for it; it deletes itself when closed.
    QMessageBox *showHint();
    QMessageBox *openHint() const { return m_hint; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QPointer<QMessageBox> m_hint;
};
