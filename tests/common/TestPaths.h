#pragma once
#include <QString>

// Where the committed song fixtures and the source tree lie.
inline QString fixtureDir() { return QStringLiteral(QM_FIXTURE_DIR); }
inline QString fixturePath(const QString &name) { return fixtureDir() + QLatin1Char('/') + name; }
inline QString sourceDir() { return QStringLiteral(QM_SOURCE_DIR); }
