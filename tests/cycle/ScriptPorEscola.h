#pragma once

// The cloud's optional script that gives each school a user of its own,
// loaded as its comments tell.

#include "ScriptDaNuvem.h"

#include "db/ConnectionSettings.h"

#include <gtest/gtest.h>

namespace support {

// Runs the script in the cloud's database as its administrator, as the
// script's own comments tell.
inline void loadTheSchoolsScript(const db::ConnectionSettings& admin)
{
    const auto [status, output] = runCloudScript(admin, QStringLiteral(PERALUZ_SOURCE_DIR
                                                                       "/packaging/cloud/usuario-por-escola.sql"));
    ASSERT_EQ(status, 0) << output.toStdString();
}

} // namespace support
