#pragma once
// Creation of the level tables of the three areas ("MITDATA.DB", "TANDATA.DB", "SYNDATA.DB")
// and of the cell-format table ("ATTRIB.DB") in a work folder.
#include <filesystem>
#include <string>

// Fields of a level table: ID, PARENT, LINE, IDLINK, IDCODE, UNDO, ATTR, COUNT, PERCENT,
// EXTENT and the cell blobs "0".."59"; field "n" belongs to grid column n + 3.
constexpr int kLevelDataFields = 60;

// Creates the table file tableName in the folder databaseName (replacing a closed table of
// that name) with its fields and indexes. False when anything fails; no half-made table is
// left behind. errorText, when given, receives the reason.
bool CreateSheetTable(const std::filesystem::path& databaseName, const std::string& tableName,
                      std::string* errorText = nullptr);
bool CreateAttribTable(const std::filesystem::path& databaseName, const std::string& tableName,
                       std::string* errorText = nullptr);
