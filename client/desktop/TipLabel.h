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

    // Opens the hint box without waiting for it; it deletes itself when closed. Opened by a
    // click, the pointer is brought to its Close button; by a key, the pointer stays.
    QMessageBox *showHint(bool movePointer = true);
    QMessageBox *openHint() const { return m_hint; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QPointer<QMessageBox> m_hint;
};
