/*
 * Holds one HTTP component's settings and last results for Execute. The guarded setters refuse
 * changes while RequestInProgress_ is nonzero. SetURL parses the address into address_ and
 * RequestBody_. Method and multipart mode are tied, so the content type follows whichever was set
 * last.
 */
#include "net/iehttp.h"

#include "base/exception.h"

namespace {
const wchar_t kMultipartContentType[] =
    L"multipart/form-data; boundary=-----------------------------7cf87224d2020a";
const wchar_t kFormContentType[] = L"application/x-www-form-urlencoded";
constexpr DWORD kLibraryDefaultReceiveTimeout = 30000;
}  // namespace

TIEHTTP::TIEHTTP(TComponent* owner) : TComponent(owner) {
    // This must run first: SetMultipartPOST(false) passes RequestMethod_ back in, and an empty
    // method would throw as unsupported.
    SetRequestMethod(L"GET");
    SetMultipartPOST(false);
    // The library's stock receive time-out would cut a slow server before our own Timeout.
    DWORD receiveTimeout = 0;
    DWORD size = sizeof(receiveTimeout);
    // The time-out is cleared only while it still holds the library's default, so a value set
    // elsewhere stays.
    if (InternetQueryOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout, &size) &&
        receiveTimeout == kLibraryDefaultReceiveTimeout) {
        DWORD none = 0;
        InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &none, sizeof(none));
    }
}

// A request's worker keeps only its own record, so nothing here waits for it.
TIEHTTP::~TIEHTTP() = default;

void TIEHTTP::RefuseWhileRunning() const {
    if (RequestInProgress_ != 0) throw Exception("http: Cannot change parameters while processing request");
}

void TIEHTTP::SetpostStr(const std::wstring& value) {
    RefuseWhileRunning();
    postStr_ = value;
}

void TIEHTTP::SetgetStr(const std::wstring& value) {
    RefuseWhileRunning();
    getStr_ = value;
}

void TIEHTTP::SetURL(const std::wstring& value) {
    URL_ = NormaliseURL(value);
    addressError_.clear();
    ParseURL(URL_, address_, RequestBody_, addressError_);
    if (!addressError_.empty()) ErrorText_ = addressError_;
    if (URL_.empty()) return;
    // UserName and Password reach address_ only at this call, so they must be set before the URL.
    if (!UserName.empty()) {
        address_.userName = UserName;
        address_.password = Password;
    }
}

void TIEHTTP::SetRequestMethod(const std::wstring& value) {
    if (RequestInProgress_ != 0) throw Exception("Cannot change parameters while processing request");
    std::wstring method = UpperAscii(value);
    if (method != L"POST" && method != L"GET") throw Exception("Unsupported method. Allowed methods: GET, POST");
    RequestMethod_ = method;
    // For example, with multipart on, POST gets the multipart content type. After
    // SetMultipartPOST(false), the same POST is applied again and switches to the form type. GET
    // clears it.
    if (method == L"POST") ContentType_ = MultipartPOST_ ? kMultipartContentType : kFormContentType;
    else ContentType_.clear();
}

void TIEHTTP::SetMultipartPOST(bool value) {
    RefuseWhileRunning();
    MultipartPOST_ = value;
    SetRequestMethod(value ? std::wstring(L"POST") : RequestMethod_);
}

void TIEHTTP::AddVariable(const std::wstring& name, const std::wstring& value) {
    // Outside multipart mode the variable is dropped, and only ErrorText_ tells of it.
    if (!MultipartPOST_) {
        ErrorText_ = L"http not in multipart mode";
        return;
    }
    ::AddVariable(MultipartVariables_, name, value);
}

int TIEHTTP::HeaderIndex(const std::string& name) const { return ::HeaderIndex(ResponseHeaders_, name); }

std::string TIEHTTP::HeaderValue(const std::string& name) const { return ::HeaderValue(ResponseHeaders_, name); }

void TIEHTTP::ExecuteURL(const std::wstring& address) {
    SetURL(address);
    Execute();
}
