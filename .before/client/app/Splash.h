#pragma once

#include <QFrame>
#include <QPixmap>

// The start-up picture with the version, shown for a moment over the main window.
class Splash : public QFrame
{
    Q_OBJECT

public:
    static constexpr int ShowMs = 750;

    explicit Splash(QWidget *parent = nullptr);

    QString text() const { return m_text; }

    // Shows a splash over `parent`, keeps it up for ShowMs (user input is held back
    // meanwhile) and destroys it.
    static void showFor(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QString m_text;
    QColor m_textColor = QColor(QStringLiteral("#444"));
};
