#include "app/Splash.h"

#include "mainwindow/WindowOptions.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <memory>

// Shows the splash picture with the version text for a fixed time, in a frameless window that
// stays on top. showFor() creates the splash, centres it on the parent, waits, and destroys it,
// all in one call.
Splash::Splash(QWidget *parent) : QFrame(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_picture = QPixmap(QStringLiteral(":/img/splash.svg"));
    setFixedSize(m_picture.size());
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    setFont(bold);
    m_text = tr("Version: %1").arg(QApplication::applicationVersion()) + QLatin1Char('\n') +
             tr("Scheduled jobs for your computer");
}

void Splash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture);
    painter.setPen(m_textColor);
    // The text sits at the bottom right, 28 pixels in from the right edge and 20 pixels up from
    // the bottom.
    painter.drawText(rect().adjusted(0, 0, -28, -20), Qt::AlignRight | Qt::AlignBottom, m_text);
}

void Splash::showFor(QWidget *parent)
{
    const std::unique_ptr<Splash> splash = std::make_unique<Splash>(parent);
    splash->setWindowModality(Qt::WindowModal);
    if (parent) {
        const QRect area = parent->frameGeometry();
        splash->move(area.center() - QPoint(splash->width() / 2, splash->height() / 2));
    }
    splash->show();
    splash->activateWindow();
    // Paints at once rather than waiting for a queued update.
    splash->repaint();

    QEventLoop wait;
    QTimer::singleShot(ShowMs, &wait, &QEventLoop::quit);
    // A nested loop runs for ShowMs: timers and painting still go on, but clicks and keys are held
    // back. The splash is destroyed when this method returns.
    wait.exec(QEventLoop::ExcludeUserInputEvents);

    // Hidden at once, before it is destroyed, where the platform allows it.
    if (WindowOptions::honoursOpacityAndStayOnTop())
        splash->setWindowOpacity(0.0);
}
