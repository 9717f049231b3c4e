#pragma once
// The document model's logging category ("vela.document").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDocument)
