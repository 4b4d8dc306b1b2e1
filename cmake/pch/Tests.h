// What the test programs' sources include, compiled once and shared by every
// test program (target_precompile_headers ... REUSE_FROM).
#pragma once

#include "cmake/pch/Core.h"

#include <thread>

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Model/Store/SQLiteStore.h"
#include "tests/support/TempHome.h"
