#pragma once
// One run of a report: the parameter values given so far, the more-pages and cancelled
// flags, and the resolution pages are composed at. The members are defined in one file per
// concern: compose.cpp (pages and pictures), parameters.cpp (asking and substitution),
// textLayout.cpp, imageLayout.cpp, reportLayout.cpp (the query layouts), viewer.cpp and
// print.cpp (the screen and printer outputs), save.cpp (files, each kind through its sink:
// krOutputSink.h) and send.cpp (FTP), trigger.cpp (stored output routes); queryLayouts.cpp
// reads the layouts of a page.

#include "report/storedCodes.h"

#include "db/kcKeptRows.h"

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class kcDatabase;
class kcPicture;
class kcResult;
class krOutputSink;
class krRunHost;
class krScratchFolder;
struct krCsvOptions;
class krTableSink;
struct krFtpDestination;
class wxDC;
class wxFont;
class wxImage;
class wxOutputStream;
class wxPrintData;
class wxWindow;
namespace saveText {
class SubReportRecords;
}

// One query's stored layout as composition uses it, read together with the query's name and
// text (and the report's parameter names) so that a page costs one statement for all of its
// queries. The texts are as the server gave them; numbers are converted as kcDatabase's
// GetDouble / GetInteger convert.
struct krQueryLayout {
    unsigned id = 0;
    bool hasReport = false;  // the query row names a report (its text gets substituted)
    wxString name, query;
    storedCodes::LayoutType type = storedCodes::LayoutType::kNone;
    storedCodes::ShowOn showOn = storedCodes::ShowOn::kAllPages;
    wxString subReportId;
    double xIn = 0, yIn = 0, widthIn = 0, heightIn = 0, lineSpace = 0, vSpacing = 0;
    long recordsPerRow = 0, recordsPerPage = 0;
    wxString fontName, fontSize, fontStyle, fontWeight, fontUnderline;
    wxArrayString parameterNames;  // the report's parameters in runOrder
};

class krRunner {
public:
    // What the run needs of a person goes to `host`; null: krRunHost::Get() at the time it
    // is asked. `parent` is the window the run belongs to, handed to the host.
    krRunner(wxWindow* parent, kcDatabase* db, unsigned reportId, krRunHost* host = nullptr);
    virtual ~krRunner();
    krRunner(const krRunner&) = delete;
    krRunner& operator=(const krRunner&) = delete;

    virtual void Dump(std::ostream& out) const;

    // Output operations: one report page per call; false when parameter entry was cancelled.
    bool View(unsigned reportId, int page);
    bool Print(unsigned reportId, const wxPrintData& printData, int page);
    // Writes page `page` of the report as `textOnly` or else the path's kind (OutputKindOf)
    // says, through that kind's sink (krOutputSink.h), in the caller's page loop: a JPEG
    // picture per page (page p > 1 beside `path`, "-p" before the extension); one PDF
    // document of the loop's pages, open while pages follow (OutputPending) and put in place
    // after the last; text and tables whole, after which no page follows. False when
    // cancelled, when the run failed or when the file cannot be written; the older file of
    // that name is then as it was.
    bool Save(unsigned reportId, const wxString& path, bool textOnly, int page);
    // Whether the file of the last Save waits for the page loop's next page.
    bool OutputPending() const { return m_openFile != nullptr; }
    // The temporary folder of a send or mail whose file holds every page, kept from the page
    // that began the file to the last one, after which it is delivered.
    std::shared_ptr<krScratchFolder>& DeliveryFolder() { return m_deliveryFolder; }
    // Whether a CSV file starts with a UTF-8 byte order mark (off unless asked for).
    void SetCsvByteOrderMark(bool on) { m_csvByteOrderMark = on; }
    // The one separator of a CSV file's fields, as UTF-8 (csvOutput::ParseSeparator); empty
    // for the comma.
    void SetCsvSeparator(const std::string& separator) { m_csvSeparator = separator; }
    // Whether each query's records in a CSV file start with its column names (on unless
    // asked otherwise).
    void SetCsvHeader(bool on) { m_csvHeader = on; }
    // The CSV settings above, as the CSV sink takes them.
    krCsvOptions CsvOptions() const;
    // The records of the text queries, in the text output's order, into `sink` instead of
    // text (saveTable.cpp); false when the user cancelled or the run failed.
    bool WriteTable(unsigned reportId, krTableSink& sink);
    // The report's text output; false without a stream or when the user cancelled.
    bool WriteText(unsigned reportId, wxOutputStream* out);
    // One query's part of the text output; false for layouts that write nothing.
    bool WriteQueryText(unsigned queryId, wxOutputStream* out);
    // Uploads the report over FTP, FTPS or SFTP as the destination's server text says
    // (ParseServerAddress). False when the send was abandoned or declined, or when the server
    // did not confirm the whole file in place (the user has been told why).
    bool Send(unsigned reportId, const krFtpDestination& to, int page);
    // Page `page` composed into a picture of that size (for JPEG files), also without a
    // display; an invalid image when it cannot be made.
    wxImage ComposePicture(unsigned reportId, int widthPx, int heightPx, int page);
    // The report's page size as this run reads it (its snapshot); false when the run ended.
    bool PageSizeIn(unsigned reportId, double& widthIn, double& heightIn);
    // Outputs every trigger named `triggerName`; `values` (one per parameter in runOrder)
    // and then `number` (when > 0) give the parameters their values. False when an output
    // of a page was not made (it failed, or the person declined it) or the run was cancelled.
    bool RunTrigger(unsigned number, const wxString& triggerName, const wxArrayString* values);

    // What a page loop does when the output of a page failed.
    enum class PageFailure {
        kGoOn,  // the next page is still due (the page has said what went wrong)
        kStop,  // the loop ends there (a batch run fails at its first failure)
    };
    // The page loop of every output: `output(page)` for `firstPage` and each page after it
    // while HasMorePages() (not cancelled, no failure that ended the run, and the output
    // said another page follows). Each page starts with no more pages, so an output that
    // composed nothing ends the loop. False when the output of a page failed.
    bool ForEachPage(const std::function<bool(int page)>& output,
                     PageFailure onFailure = PageFailure::kGoOn, int firstPage = 1);

    bool HasMorePages() const { return !m_cancelled && !m_failed && m_morePages; }
    bool IsCancelled() const { return m_cancelled; }
    // True once a statement of this run failed: the run's result is incomplete, so no file
    // output may replace what was there before. A layout's failed query is logged and its
    // box stays empty (the pages still show); a lost connection or report tables that
    // cannot be read end the run (RunEnded), with one message.
    bool HasFailed() const { return m_failed || m_queryFailed; }
    bool RunEnded() const { return m_failed; }
    // False, and the run ended with one message, once the connection is lost.
    bool CheckConnection();

    // Parameters.
    void ClearParameters();
    void SetParameter(const wxString& name, const wxString& value);
    // The value given for `name` (case-sensitive), or nullptr.
    const wxString* FindParameter(const wxString& name) const;
    bool AskParameters(unsigned reportId);
    bool AskParameter(unsigned parameterId);
    // The query's SQL with the placeholders replaced; left as passed when the query has no
    // report.
    void GetQueryText(unsigned queryId, wxString& text);

    // Composition: draws page `page` (from 1) of the report into `rectPx` of the dc.
    void ComposePage(unsigned reportId, wxDC& dc, const wxRect& rectPx, int page);
    // Draws part of an image scaled into a device rectangle, in bounded tiles.
    static void DrawImagePart(const wxImage& image, wxDC& dc, const wxRect& sourcePx,
                              const wxRect& destPx);

    // The query layouts, one entry point each.
    void DrawTextQuery(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page);
    void DrawStrings(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page);
    void DrawImages(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page);
    void DrawSubReports(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page);

    // Multi-line text in logical units.
    static void MeasureLines(wxDC& dc, const wxString& text, int& widthLogical,
                             int& heightLogical, double lineSpace);
    static void DrawLines(wxDC& dc, const wxString& text, int xLogical, int yLogical,
                          double lineSpace);
    void LoadLayoutFont(unsigned queryId, wxFont& font);

    int GetScreenPPI() const { return m_screenPPI; }
    void SetScreenPPI(int ppi) { m_screenPPI = ppi > 0 ? ppi : 96; }
    wxWindow* GetParent() const { return m_parent; }
    krRunHost& Host() const;
    // Null: the installed host again.
    void SetHost(krRunHost* host) { m_host = host; }
    kcDatabase* GetDatabase() const { return m_db; }

protected:
    // The statement of a layout: the substituted query text plus the LIMIT of `page` when
    // the layout is paged (recordsPerPage > 0).
    wxString GetPagedQueryText(unsigned queryId, long recordsPerPage, int page);
    // Concatenated column texts of the current row, as drawn: without NUL characters.
    static wxString RecordText(const kcResult& result);

    // Ends the run: logs `message` as an error, unless the run has already ended (its first
    // message says why).
    void EndRun(const wxString& message);
    // A layout's statement failed (or a query of the text output): logged with the query's
    // name and the server's message (`named` false: the server's message alone, as an Image
    // layout has always told it), or the end of the run when the connection is lost.
    void QueryFailed(const wxString& queryName, bool named = true);
    // Takes over what a nested runner (a sub-report) met.
    void TakeOutcome(const krRunner& nested);
    // The query's rows with its parameters substituted; a failed statement is QueryFailed.
    // `streamed`: rows read as they are walked (kcDatabase::RunQueryStreamed).
    kcResult RunQueryLogged(unsigned queryId, bool streamed = false);
    // After the walk of streamed rows: false, with the query's failure logged (or the run
    // ended for a lost connection), when they stopped short of their end. Frees the rows.
    bool StreamedRowsEnded(kcResult& rows, const wxString& queryName);
    // The records of a Report layout's query, each with what its sub-report's parameters
    // take; false when the statement or its rows failed (said so).
    bool ReadSubReportRecords(unsigned queryId, unsigned subReportId,
                              saveText::SubReportRecords& records);
    // One text query's records into m_tableSink (saveTable.cpp).
    bool WriteQueryTable(unsigned queryId);

    bool m_morePages = false;
    int m_screenPPI = 96;
    kcDatabase* m_db;
    wxWindow* m_parent;
    krRunHost* m_host;  // null: krRunHost::Get()
    bool m_cancelled = false;
    bool m_failed = false;       // the run ended for a failure
    bool m_queryFailed = false;  // a layout's statement failed
    wxArrayString m_names;
    wxArrayString m_values;

private:
    // What a run reads of a report once and uses for all of its pages (compose.cpp): the
    // page's values, the background picture decoded, the queries with their layouts. A run
    // is one snapshot of its report: edits made while it runs show in the next run.
    struct RunReport {
        bool useImage = false, scaleImage = false;
        double widthIn = 0, heightIn = 0, leftIn = 0, topIn = 0;
        bool backgroundRead = false;
        wxImage background;
        bool queriesRead = false;
        std::vector<krQueryLayout> queries;
        long queryRows = 0;
    };
    // The report's page values, read on its first page; null (the run ended) when they
    // cannot be read.
    RunReport* ReadRunReport(unsigned reportId);
    std::map<unsigned, RunReport> m_runReports;
    void DrawBackground(unsigned reportId, RunReport& report, wxDC& dc, const wxRect& rectPx);
    void DrawQuery(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page);

    // The layouts drawn from values already read (queryLayouts.cpp holds the reading).
    void DrawTextQuery(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page);
    void DrawStrings(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page);
    void DrawImages(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page);
    void DrawSubReports(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page);
    void LoadLayoutFont(const krQueryLayout& values, wxFont& font);
    // False when a paged statement gave more rows than its LIMIT asks for (the text's own
    // clauses defeated it): that statement would ask for another page forever. `log` says
    // so as a query error.
    bool PagedRowsFit(const krQueryLayout& values, const kcResult& rows, bool log);
    // The rows of page `page` of a layout's query, read once for every pass over them
    // (Rewind between passes); a failed statement is QueryFailed. Page 1 and an unpaged
    // query run their statement as it is (with the page's LIMIT); the page after the one
    // read last comes from a cursor over the statement without LIMIT, opened when it is
    // first asked for, as long as the statement's text stays the same (paging.cpp).
    kcResult ReadPageRows(const krQueryLayout& values, int page);
    // The rows of an unpaged query's statement `text`: those kept in this run when the query
    // sent the same text before, otherwise sent (`failed` on failure) and kept when few.
    kcResult RunKeptQuery(const krQueryLayout& values, const wxString& text,
                          const std::function<void()>& failed);
    // The query's text with its placeholders replaced, without any LIMIT.
    wxString SubstitutedQueryText(const krQueryLayout& values);

    // Every query of the report with its layout, in drawing order (descending runOrder), and
    // the number of query rows the report has; false when the statement failed.
    bool ReadQueryLayouts(unsigned reportId, std::vector<krQueryLayout>& layouts, long& rowCount);
    // One query with its layout, in one statement; all empty when neither row exists.
    krQueryLayout ReadQueryLayout(unsigned queryId);
    wxArrayString ReadParameterNames(unsigned reportId);
    // Replaces the placeholders of `names` (and %PAGE%) in the text with escaped values.
    void SubstituteParameters(wxString& text, const wxArrayString& names);

    // Reports being composed from the outermost runner down to this one, so that a Report
    // layout that reaches one of them again is refused instead of recursing without end.
    std::vector<unsigned> m_composing;

    // Holds a report on m_composing while it is composed or written, whichever way that
    // ends.
    class ComposingScope {
    public:
        ComposingScope(std::vector<unsigned>& composing, unsigned reportId)
            : m_composing(composing)
        {
            m_composing.push_back(reportId);
        }
        ~ComposingScope() { m_composing.pop_back(); }
        ComposingScope(const ComposingScope&) = delete;
        ComposingScope& operator=(const ComposingScope&) = delete;

    private:
        std::vector<unsigned>& m_composing;
    };

    // The rows of the statement a query without paging sent last, kept for the pages after
    // (paging.cpp), by query id: a text that is the same on every page is sent once a run.
    struct KeptStatement {
        wxString text;
        kcKeptRows rows;  // empty: the rows were too many to keep, or the statement failed
    };
    std::map<unsigned, KeptStatement> m_keptStatements;

    // Pictures decoded once a run, by their bytes (imageLayout.cpp), up to a number of
    // pixels in all.
    std::map<std::string, wxImage, std::less<>> m_keptPictures;
    long long m_keptPicturePixels = 0;
    // The picture of column 0 of the current row: as decoded before in this run, or decoded
    // into `picture`; null when it does not decode (`picture` tells why).
    const wxImage* PictureOf(const kcResult& rows, kcPicture& picture);

    // What ReadPageRows remembers of each paged query between pages, by query id.
    struct PagedQuery;
    std::map<unsigned, std::shared_ptr<PagedQuery>> m_pagedQueries;
    // Page `page` from the query's cursor, opened if need be; an empty holder when the cursor
    // cannot give it.
    static kcResult ReadFromCursor(kcDatabase& db, PagedQuery& query, int page);

    // The file a Save began whose next page is due (OutputPending), and that page.
    std::shared_ptr<krOutputSink> m_openFile;
    int m_openFileNextPage = 0;
    std::shared_ptr<krScratchFolder> m_deliveryFolder;

    // While a report is saved as a table, the text queries' records go here, not to text.
    krTableSink* m_tableSink = nullptr;
    bool m_csvByteOrderMark = false;
    std::string m_csvSeparator;
    bool m_csvHeader = true;
};
