#include "ui/reports/report_plugins.h"

namespace talvoro {

PluginBuilder pluginBuilder(ReportOutput output)
{
    // One line per output; e.g. personelRun<&loadPersonelReport, &ReportPdf::personel>.
    switch (output) {
    case ReportOutput::personelWeekly:
        return nullptr;
    case ReportOutput::personelMonthly:
        return nullptr;
    case ReportOutput::personelExcel:
        return nullptr;
    case ReportOutput::personWeekly:
        return nullptr;
    case ReportOutput::personMonthly:
        return nullptr;
    case ReportOutput::oeeWeekly:
        return nullptr;
    case ReportOutput::oeeMonthly:
        return nullptr;
    case ReportOutput::targetAudit:
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace talvoro
