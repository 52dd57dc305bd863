/*
 * Seeds the test databases with the small school before a test opens the window, then gives the
 * tests a count of six controls that are still enabled, a way to queue an announcement and a
 * one-line summary of the rows.
 */
#pragma once

// The window's hourly run on a school with one student, one device and one
// grade.

#include "EscolaDeUmAluno.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

namespace cyclefixture {

using support::WindowFixture;

class CicloTest : public testing::Test, public WindowFixture {
protected:
    CicloTest() { criarEscolaDeUmAluno(dbs); }
    // Looks the controls up afresh on each call, so pointers into a closed window are not kept.
    std::vector<QWidget*> locked()
    {
        support::Janela j = janela();
        return {&j.controle("SpinEdit1"),
                &j.controle("Button1"),
                &j.controle("Edit1"),
                &j.controle("btnAplicarTelefones"),
                &j.controle("btnEnviarMensagens"),
                &j.controle("btnEnviarNotas")};
    }
    int enabledControls()
    {
        int enabled = 0;
        for (QWidget* control : locked())
            enabled += control->isEnabled() ? 1 : 0;
        return enabled;
    }
    void queueAnnouncement() { cyclefixture::queueAnnouncement(dbs); }
    QString progress() { return cyclefixture::progress(dbs); }
};

} // namespace cyclefixture
