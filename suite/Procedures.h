#pragma once
// The suite's stored procedures, in C++, registered by name in db::ProcCatalogue:
//   sp_Select_NextPellor, sp_Delete_Pellor, sp_GetNextSN, sp_Insert_Pellor_ByNull,
//   sp_Insert_Pellor_ByCopy, sp_Insert_Pellor_ByAuto, sp_Create_Sample_ByPellor.
// Each runs on the caller's connection (inside its transaction when one is open),
// with bound parameters only; a refusal is a text in the procedure's message
// parameter, never an exception. Database failures throw DbError.
#include <QDate>
#include <QString>

namespace pellor::suite {

// Registers the seven procedures (safe to call more than once).
void registerProcedures();

// The numbering rule of sp_GetNextSN:
//   "XJ2026-0099" -> "XJ2026-0100", "A9" -> "A10", "Q-009" -> "Q-010";
//   blank current number -> "XJ" + year of `today` + "-0001";
//   a number that does not end in a digit gets "-0001" appended ("ABC" -> "ABC-0001").
QString nextSerialNumber(const QString &current, const QDate &today = QDate::currentDate());

} // namespace pellor::suite
