#pragma once

#include "QuietWindow.h"
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "net/ServerSession.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// A fresh real main window for each test function, with the settings in a folder of the
// test's own and every request the window sends recorded.
class WindowFixture
{
protected:
    // From initTestCase(): false when the settings folder could not be made.
    bool prepareWindows()
    {
        MainApplication::setIdentity();
        if (!m_config.isValid())
            return false;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        MainApplication::setValidationPatterns(qApp);
        return true;
    }

    // From init(): a window set up from cleared settings.
    void openWindow()
    {
        QSettings().clear();
        m_window = std::make_unique<QuietWindow>();
        m_window->setUp();
        m_window->restoreSettings();
        m_widgets = std::make_unique<WindowWidgets>(m_window.get());
        m_requests = std::make_unique<QSignalSpy>(m_window->session(), &ServerSession::sendRequest);
    }

    // From cleanup().
    void closeWindow()
    {
        m_requests.reset();
        m_widgets.reset();
        m_window.reset();
    }

    QTemporaryDir m_config;
    std::unique_ptr<QuietWindow> m_window;
    std::unique_ptr<WindowWidgets> m_widgets;
    std::unique_ptr<QSignalSpy> m_requests;
};
