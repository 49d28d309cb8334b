#pragma once
// The host of a batch run: the runner's date, number and quick-pick questions are answered
// from the --param values, as its dialogs would have answered them; whatever else it would
// have to ask (a value nobody gave, a review, a printer) is an error, as in every run nobody
// watches.

#include "engine/krRunHost.h"
#include "report/storedCodes.h"

#include <wx/string.h>

#include <map>
#include <utility>
#include <vector>

class krBatchHost : public krUnattendedHost {
public:
    // The --param values in the order given; a later one of the same name wins.
    explicit krBatchHost(const std::vector<std::pair<wxString, wxString>>& values);

    // Before the run: whether every value names a parameter of the report and has the form
    // that parameter's dialog gives. Each fault is logged as an error; `reportName` is the
    // report as the command line named it.
    bool CheckValues(kcDatabase& db, unsigned reportId, const wxString& reportName) const;

    bool AskDate(wxWindow* parent, const krParameterQuestion& question,
                 wxDateTime& date) override;
    bool AskNumber(wxWindow* parent, const krParameterQuestion& question, long& value) override;
    krAnswer ChooseQuickPick(wxWindow* parent, kcDatabase& db,
                             const krParameterQuestion& question, unsigned& rowId) override;

private:
    // The value given for the question's parameter as its type writes it; false (said so)
    // when none was given or it is not of that type.
    bool Answer(const krParameterQuestion& question, storedCodes::ParameterType type,
                wxString& value) const;

    std::vector<std::pair<wxString, wxString>> m_given;
    std::map<wxString, wxString> m_values;  // by name, the last one given
};
