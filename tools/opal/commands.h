// The commands of the opal tool; each lives in a cmd_*.cpp of its own.
#pragma once

namespace opaltool {

int RunInfo(int argc, wchar_t** argv);
int RunPath(int argc, wchar_t** argv);
int RunLs(int argc, wchar_t** argv);
int RunRmtree(int argc, wchar_t** argv);
int RunTemp(int argc, wchar_t** argv);
int RunTrace(int argc, wchar_t** argv);
int RunMd5(int argc, wchar_t** argv);
int RunUuid(int argc, wchar_t** argv);
int RunNow(int argc, wchar_t** argv);
int RunPdfDate(int argc, wchar_t** argv);
int RunConvert(int argc, wchar_t** argv);
int RunAlert(int argc, wchar_t** argv);
int RunLoad(int argc, wchar_t** argv);
int RunResource(int argc, wchar_t** argv);
int RunChar(int argc, wchar_t** argv);
int RunVersion(int argc, wchar_t** argv);

}  // namespace opaltool
