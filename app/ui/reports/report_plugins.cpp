/*
 * Chooses, for a report output, the adapter that loads its data and builds its document, with both
 * functions bound as template arguments.
 */
#include "ui/reports/report_plugins.h"

#include "reports/oee_report.h"
#include "reports/person_report.h"
#include "reports/personel_report_documents.h"
#include "reports/target_audit.h"

namespace talvoro {

// Weekly and monthly outputs share an adapter because the period arrives in the run's dates.
// Outputs not listed give a null pointer, so the result has to be tested before it is called.
PluginBuilder pluginBuilder(ReportOutput output)
{
    switch (output) {
    case ReportOutput::personelWeekly:
        return personelRun<&loadPersonelReport, &personelReportPdf>;
    case ReportOutput::personelMonthly:
        return personelRun<&loadPersonelReport, &personelReportPdf>;
    case ReportOutput::personelExcel:
        return personelWorkbookRun<&loadPersonelReport, &personelReportExcel>;
    case ReportOutput::personWeekly:
        return personRun<&loadPersonReport, &personReportPdf>;
    case ReportOutput::personMonthly:
        return personRun<&loadPersonReport, &personReportPdf>;
    case ReportOutput::oeeWeekly:
        return oeeRun<&loadOeeReport, &oeeReportPdf>;
    case ReportOutput::oeeMonthly:
        return oeeRun<&loadOeeReport, &oeeReportPdf>;
    case ReportOutput::targetAudit:
        return targetAuditRun<&loadTargetAudit, &targetAuditPdf>;
    default:
        return nullptr;
    }
}

} // namespace talvoro
