// The two implementations of RecordStore, chosen by OpenRecordStore.
#pragma once

#include "RecordStore.h"

std::unique_ptr<RecordStore> OpenSqliteStore(const StoreSettings& settings, std::string* error);
std::unique_ptr<RecordStore> OpenPostgresStore(const StoreSettings& settings, std::string* error);
