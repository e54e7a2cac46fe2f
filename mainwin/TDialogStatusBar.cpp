#include "mainwin/TDialogStatusBar.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

TDialogStatusBar::TDialogStatusBar(bool showVersion, QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("RzStatusBar1"));
    setSizeGripEnabled(false);
    m_keys = new QLabel(this);
    m_keys->setObjectName(QStringLiteral("panKeyState"));
    addWidget(m_keys, 1);
    if (showVersion) {
        m_version = new QLabel(QStringLiteral("版本:") + QCoreApplication::applicationVersion(), this);
        m_version->setObjectName(QStringLiteral("panVersion"));
        addWidget(m_version, 1);
    }
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("panClock"));
    addPermanentWidget(m_clock);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TDialogStatusBar::Tick);
    m_timer->start();
    Tick();
}

void TDialogStatusBar::Tick()
{
    m_clock->setText(Clock::now().toString(QStringLiteral("HH:mm:ss")));
}
