#include "output/against_output.h"

#include "fs/staged_file.h"
#include "output/against_csv.h"
#include "output/against_html.h"
#include "output/against_json.h"

namespace korvel {

namespace {

class StagedFileSink final : public ByteSink {
public:
    explicit StagedFileSink(fs::StagedFile& file) : m_file(file) {}
    void Put(std::string_view bytes) override { m_file.Write(bytes); }

private:
    fs::StagedFile& m_file;
};

}  // namespace

void WriteAgainst(const AgainstReport& report, ListFormat format, ByteSink& out) {
    switch (format) {
        case ListFormat::kCsv:
            WriteAgainstCsv(report, out);
            return;
        case ListFormat::kJson:
            WriteAgainstJson(report, out);
            return;
        case ListFormat::kPage:
        case ListFormat::kTable:
            break;
    }
    WriteAgainstHtml(report, out);
}

void SaveAgainst(const AgainstReport& report, ListFormat format, const fs::NativeString& target) {
    fs::StagedFile file(target);
    StagedFileSink sink(file);
    WriteAgainst(report, format, sink);
    file.Commit();
}

}  // namespace korvel
