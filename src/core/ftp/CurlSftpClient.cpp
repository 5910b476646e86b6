#include "ftp/CurlSftpClient.h"
#include "ftp/CurlDrive.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "ftp/ListParser.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace zun::ftp {

struct CurlSftpClient::Perform {
  std::string url;
  bool noBody = false;
  bool fileTime = false;
  bool capped = false;
  std::vector<std::string> quotes;
  std::string* body = nullptr;
  FILE* upload = nullptr;
  curl_off_t uploadSize = 0;
  char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

FtpError Fail(int code, std::string message = {}) { return FtpError{code, std::move(message)}; }
FtpError RefuseName() { return Fail(kFtpInvalidParameter, "改行を含む名前はｻｰﾊﾞｰに送れません。"); }

int KeyFunction(CURL*, const curl_khkey*, const curl_khkey* found, enum curl_khmatch, void* self) {
  return CurlSftpClient::KeyCallback(found, self);
}

size_t AppendBody(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

// A path as one argument of libcurl's SFTP commands.
std::string QuotedPath(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

FtpTime NowUtc() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// A private key protected by a passphrase: PEM with ENCRYPTED, or OpenSSH's own format with a
// cipher other than "none".
bool KeyNeedsPassphrase(const std::string& text) {
  if (text.find("ENCRYPTED") != std::string::npos) return true;
  const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
  const size_t at = text.find(begin);
  if (at == std::string::npos) return false;
  const size_t end = text.find("-----END", at + begin.size());
  std::string base64;
  for (size_t i = at + begin.size(); i < end && i < text.size(); ++i)
    if (text[i] != '\n' && text[i] != '\r' && text[i] != ' ') base64 += text[i];
  std::string blob;
  if (!Base64Decode(base64, blob)) return false;
  const std::string magic("openssh-key-v1\0", 15);
  if (blob.compare(0, magic.size(), magic) != 0) return false;
  return KeyTypeOf(std::string_view(blob).substr(magic.size())) != "none";
}

bool HostCharsOk(const std::string& host) {
  for (unsigned char c : host)
    if (c <= ' ' || c == '/' || c == '@' || c == '?' || c == '#' || c == '\\' || c == '%' || c == 0x7F) return false;
  return !host.empty();
}

}  // namespace

bool ParseSftpHost(const std::string& text, SftpHostSpec& spec) {
  std::string_view t = Trim(text);
  const std::string_view scheme = "sftp://";
  if (t.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if ((t[i] | 0x20) != scheme[i]) return false;
  t.remove_prefix(scheme.size());
  if (!t.empty() && t.back() == '/') t.remove_suffix(1);
  if (t.find('/') != std::string_view::npos) return false;
  const bool portGiven = t.rfind(':') != std::string_view::npos && (t.front() != '[' || t.rfind("]:") != std::string_view::npos);
  FtpHostSpec plain;
  if (!ParseFtpHost(std::string(t), plain)) return false;
  spec.name = plain.name;
  spec.port = portGiven ? plain.port : 22;
  return HostCharsOk(spec.name);
}

CurlSftpClient::CurlSftpClient(CurlTimeouts timeouts) : timeouts_(timeouts) {}

CurlSftpClient::~CurlSftpClient() {
  notice_ = nullptr;
  Disconnect();
}

FtpError CurlSftpClient::Initialize() {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return Fail(kFtpConnectionAborted, curl_easy_strerror(global));
  return {};
}

void CurlSftpClient::Notice(FtpNoticeKind kind, std::string address, int64_t bytes) {
  if (notice_) notice_(FtpNotice{kind, std::move(address), bytes});
}

int CurlSftpClient::KeyCallback(const void* foundPtr, void* selfPtr) {
  auto* self = static_cast<CurlSftpClient*>(selfPtr);
  const auto* found = static_cast<const curl_khkey*>(foundPtr);
  self->keyBlob_.assign(found->key, found->len ? found->len : std::strlen(found->key));
  std::string fileText;
  if (!self->settings_.KnownHosts.empty()) ReadFileBytes(self->settings_.KnownHosts, fileText);
  switch (CheckHostKey(fileText, self->hostName_, self->port_, self->keyBlob_)) {
    case HostKeyStatus::Known: self->keyCheck_ = KeyCheck::Known; break;
    case HostKeyStatus::Unknown: self->keyCheck_ = KeyCheck::Unknown; break;
    case HostKeyStatus::Changed: self->keyCheck_ = KeyCheck::Changed; break;
  }
  if (!self->connectedNoticed_) self->Notice(FtpNoticeKind::ReceivingResponse);
  self->connectedNoticed_ = true;
  return self->keyCheck_ == KeyCheck::Known ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

int CurlSftpClient::DebugCallback(void*, int type, char* data, size_t size, void* selfPtr) {
  if (type != CURLINFO_TEXT) return 0;
  auto* self = static_cast<CurlSftpClient*>(selfPtr);
  std::string_view text(data, size);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const auto after = [&text](std::string_view prefix) -> std::string_view {
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : std::string_view();
  };
  if (text == "Authentication complete") ++self->logins_;
  if (auto methods = after("SSH authentication methods available: "); !methods.empty())
    self->authMethods_ = std::string(methods);
  if (auto why = after("SSH public key authentication failed: "); !why.empty()) self->keyFailure_ = std::string(why);
  return 0;
}

size_t CurlSftpClient::HeaderCallback(char* data, size_t size, size_t count, void* selfPtr) {
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  static_cast<CurlSftpClient*>(selfPtr)->replies_.push_back(std::move(line));
  return size * count;
}

int CurlSftpClient::ProgressCallback(void* self, int64_t, int64_t, int64_t, int64_t) {
  static_cast<CurlSftpClient*>(self)->CallWaitHook();
  return 0;
}

int CurlSftpClient::OpenSocketCallback(void* selfPtr, int purpose, void* addressPtr) {
  auto* self = static_cast<CurlSftpClient*>(selfPtr);
  auto* address = static_cast<curl_sockaddr*>(addressPtr);
  if (purpose == CURLSOCKTYPE_IPCXN) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address->addr)->sin_addr, text, sizeof text);
    else if (address->family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address->addr)->sin6_addr, text, sizeof text);
    self->Notice(FtpNoticeKind::ConnectingToServer, text);
  }
  return socket(address->family, address->socktype, address->protocol);
}

void CurlSftpClient::CallWaitHook() {
  if (!waitHook_ || std::chrono::steady_clock::now() - lastHook_ <= std::chrono::milliseconds(40)) return;
  waitHook_();
  lastHook_ = std::chrono::steady_clock::now();
}

// On our own multi handle, so that the wait hook runs while the server is slow.
int CurlSftpClient::Drive() {
  lastHook_ = std::chrono::steady_clock::now();
  return DriveOnMulti(multi_, curl_, [this] { CallWaitHook(); });
}

FtpError CurlSftpClient::Run(Perform& p) {
  if (!curl_) return Fail(kFtpIncorrectHandleState, "接続されていません。");
  CURL* c = static_cast<CURL*>(curl_);
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "sftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, user_.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeouts_.stallSeconds);
  if (p.capped) curl_easy_setopt(c, CURLOPT_TIMEOUT, std::min(20L, timeouts_.connectSeconds + timeouts_.responseSeconds));
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  // Only the password or only the key file: a passphrase never goes out as a password.
  if (settings_.KeyFile.empty()) {
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    curl_easy_setopt(c, CURLOPT_PASSWORD, password_.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
    curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, settings_.KeyFile.c_str());
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, password_.c_str());
  }
  curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, hostLines_.c_str());
  curl_easy_setopt(c, CURLOPT_SSH_KEYFUNCTION, &KeyFunction);
  curl_easy_setopt(c, CURLOPT_SSH_KEYDATA, this);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, p.errorText);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CurlSftpClient::HeaderCallback);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // libcurl's notes reach DebugCallback, nothing is printed
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &CurlSftpClient::DebugCallback);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &CurlSftpClient::OpenSocketCallback);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlSftpClient::ProgressCallback);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (p.noBody) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (p.fileTime) curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
  if (p.body) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, p.body);
  }
  if (p.upload) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READDATA, p.upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, p.uploadSize);
  }
  curl_slist* quotes = nullptr;
  for (const auto& q : p.quotes) quotes = curl_slist_append(quotes, q.c_str());
  if (quotes) curl_easy_setopt(c, CURLOPT_QUOTE, quotes);
  replies_.clear();
  keyCheck_ = KeyCheck::None;
  authMethods_.clear();
  keyFailure_.clear();
  connectedNoticed_ = false;
  const int rc = Drive();
  curl_slist_free_all(quotes);
  return Judge(rc, p);
}

FtpError CurlSftpClient::Judge(int code, const Perform& p) {
  const CURLcode rc = static_cast<CURLcode>(code);
  if (rc == CURLE_OK) return {};
  const std::string text = p.errorText[0] ? p.errorText : curl_easy_strerror(rc);
  const std::string host = hostText_;
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: return Fail(kFtpNameNotResolved, text);
    case CURLE_COULDNT_CONNECT: return Fail(kFtpCannotConnect, text);
    case CURLE_OPERATION_TIMEDOUT: return Fail(kFtpTimeout, text);
    case CURLE_URL_MALFORMAT: return Fail(kFtpInvalidUrl, text);
    case CURLE_LOGIN_DENIED: return LoginFailure(p);
    case CURLE_READ_ERROR: return Fail(30, text);
    case CURLE_PEER_FAILED_VERIFICATION:
      if (keyCheck_ == KeyCheck::Changed)
        return Fail(kFtpInvalidCertificate,
                    Format("%s のｻｰﾊﾞｰ鍵が known_hosts に記憶された鍵と違います (%s)。\n"
                           "別のｻｰﾊﾞｰがなりすましている恐れがあるため、何も送らずに接続を切りました。",
                           host.c_str(), KeyFingerprint(keyBlob_).c_str()));
      if (keyCheck_ == KeyCheck::Unknown)
        return Fail(kFtpInvalidCertificate,
                    Format("%s のｻｰﾊﾞｰ鍵は known_hosts にありません (%s)。接続しません。", host.c_str(),
                           KeyFingerprint(keyBlob_).c_str()));
      return Fail(kFtpInvalidCertificate, "ｻｰﾊﾞｰ鍵を確認できません: " + text);
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED: return Fail(kFtpServerError, text);
    case CURLE_SSH:
      // An SFTP request the server refused; a broken session says so.
      if (text.find("session") == std::string::npos && text.find("SFTP") == std::string::npos)
        return Fail(kFtpServerError, text);
      return Fail(kFtpConnectionAborted, text);
    default: return Fail(kFtpConnectionAborted, text);
  }
}

FtpError CurlSftpClient::LoginFailure(const Perform& p) const {
  const bool byKey = !settings_.KeyFile.empty();
  const bool offers = [this](std::initializer_list<const char*> methods) {
    for (const char* m : methods)
      if (authMethods_.find(m) != std::string::npos) return true;
    return false;
  }(byKey ? std::initializer_list<const char*>{"publickey"}
          : std::initializer_list<const char*>{"password", "keyboard-interactive"});
  if (!authMethods_.empty() && !offers)
    return Fail(kFtpLoginFailure, byKey ? Format("%s は鍵でのﾛｸﾞｲﾝを受け付けません (%s)。", hostText_.c_str(),
                                                 authMethods_.c_str())
                                        : Format("%s はﾊﾟｽﾜｰﾄﾞでのﾛｸﾞｲﾝを受け付けません (%s)。鍵ﾌｧｲﾙを設定してください。",
                                                 hostText_.c_str(), authMethods_.c_str()));
  if (byKey && (keyFailure_.find("passphrase") != std::string::npos || keyFailure_.find("Unable to") == 0))
    return Fail(kFtpLoginFailure, Format("鍵ﾌｧｲﾙ %s を開けません (ﾊﾟｽﾌﾚｰｽﾞが違うか、読めない形式です): %s",
                                         settings_.KeyFile.c_str(), keyFailure_.c_str()));
  if (byKey)
    return Fail(kFtpLoginFailure, Format("ｻｰﾊﾞｰがﾕｰｻﾞｰ %s の鍵 %s を受け付けません。", user_.c_str(),
                                         settings_.KeyFile.c_str()));
  (void)p;
  return Fail(kFtpLoginFailure, Format("ﾕｰｻﾞｰ %s でﾛｸﾞｲﾝできません: ﾕｰｻﾞｰ名かﾊﾟｽﾜｰﾄﾞが違います。", user_.c_str()));
}

std::string CurlSftpClient::Resolve(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return NormalizeRemotePath(path);
  return NormalizeRemotePath(cwd_ + "/" + path);
}

std::string CurlSftpClient::BaseUrl() const {
  const std::string host = hostName_.find(':') != std::string::npos ? "[" + hostName_ + "]" : hostName_;
  return "sftp://" + host + ":" + std::to_string(port_);
}

std::string CurlSftpClient::UrlFor(const std::string& absPath, bool folder) const {
  std::string url = BaseUrl();
  CURL* c = static_cast<CURL*>(curl_);
  bool named = false;
  std::string_view p = absPath;
  while (!p.empty()) {
    const size_t slash = p.find('/');
    const std::string seg(p.substr(0, slash));
    p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    if (seg.empty()) continue;
    char* escaped = curl_easy_escape(c, seg.c_str(), static_cast<int>(seg.size()));
    url += '/';
    url += escaped ? escaped : "";
    curl_free(escaped);
    named = true;
  }
  if (folder || !named) url += '/';
  return url;
}

FtpError CurlSftpClient::RunQuotes(const std::vector<std::string>& commands, const std::string& atPath) {
  Perform p;
  p.url = UrlFor(atPath.empty() ? cwd_ : atPath, true);
  p.noBody = true;
  p.capped = true;
  p.quotes = commands;
  return Run(p);
}

// Logs in and learns the home folder, which becomes the folder in use.
FtpError CurlSftpClient::Login() {
  Perform p;
  p.url = BaseUrl() + "/~/";
  p.noBody = true;
  p.capped = true;
  p.quotes = {"pwd"};
  FtpError e = Run(p);
  if (!e.ok()) return e;
  for (const std::string& r : replies_)
    if (r.rfind("257 ", 0) == 0) cwd_ = NormalizeRemotePath(PathOfPwdReply(r));
  return {};
}

FtpError CurlSftpClient::Connect(const std::string& host, const std::string& user, const std::string& password) {
  Disconnect();
  if (FtpError e = Initialize(); !e.ok()) return e;
  SftpHostSpec spec;
  if (!ParseSftpHost(host, spec)) return Fail(kFtpInvalidUrl, "ホスト名が正しくありません。");
  if (HasLineBreak(user) || HasLineBreak(password)) return RefuseName();
  if (!settings_.KeyFile.empty()) {
    std::string keyText;
    if (!ReadFileBytes(settings_.KeyFile, keyText))
      return Fail(kFtpLoginFailure, Format("鍵ﾌｧｲﾙ %s を読めません: %s", settings_.KeyFile.c_str(), std::strerror(errno)));
    if (password.empty() && KeyNeedsPassphrase(keyText))
      return Fail(kFtpLoginFailure, Format("鍵ﾌｧｲﾙ %s にはﾊﾟｽﾌﾚｰｽﾞが必要です。ﾊﾟｽﾜｰﾄﾞとして入力してください。",
                                           settings_.KeyFile.c_str()));
  }
  hostText_ = Trim(host);
  hostName_ = spec.name;
  port_ = spec.port;
  user_ = user;
  password_ = password;
  cwd_ = "/";
  renameOverRefused_ = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string fileText;
    if (!settings_.KnownHosts.empty()) ReadFileBytes(settings_.KnownHosts, fileText);
    // libcurl prefers the key types this file holds for the host.
    char path[] = "/tmp/zuntext-hostkeys-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return Fail(kFtpConnectionAborted, std::strerror(errno));
    const std::string lines = LinesForHost(fileText, hostName_, port_);
    const bool written = write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    close(fd);
    hostLines_ = path;
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    FtpError e = written && curl_ && multi_ ? Login() : Fail(kFtpConnectionAborted, "libcurl");
    if (e.ok()) return e;
    const KeyCheck check = keyCheck_;
    const std::string blob = keyBlob_;
    const auto notice = std::move(notice_);
    Disconnect();
    notice_ = notice;
    const bool ask = attempt == 0 && check == KeyCheck::Unknown && settings_.ConfirmUnknownKey;
    if (!ask || !settings_.ConfirmUnknownKey(hostText_, KeyFingerprint(blob))) return e;
    if (!RememberHostKey(settings_.KnownHosts, hostName_, port_, blob))
      return Fail(kFtpInvalidCertificate, Format("%s に鍵を記憶できません: %s", settings_.KnownHosts.c_str(),
                                                 std::strerror(errno)));
  }
  return Fail(kFtpInvalidCertificate, "ｻｰﾊﾞｰ鍵を確認できません。");
}

FtpError CurlSftpClient::Disconnect() {
  if (!curl_ && !multi_) return {};
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = nullptr;
  multi_ = nullptr;
  if (!hostLines_.empty()) unlink(hostLines_.c_str());
  hostLines_.clear();
  Notice(FtpNoticeKind::ConnectionClosed);
  return {};
}

FtpError CurlSftpClient::List(const std::string& path, std::vector<FtpEntry>& entries) {
  entries.clear();
  if (HasLineBreak(path)) return RefuseName();
  std::string body;
  Perform p;
  p.url = UrlFor(path.empty() ? cwd_ : Resolve(path), true);
  p.body = &body;
  if (FtpError e = Run(p); !e.ok()) return e;
  for (FtpEntry& entry : ParseListListing(body, NowUtc()))
    if (entry.name != "." && entry.name != "..") entries.push_back(std::move(entry));
  return {};
}

namespace {

FtpError OpenLocal(const std::string& localPath, FILE*& file, int64_t& size) {
  file = std::fopen(localPath.c_str(), "rb");
  if (!file) {
    const int err = errno;
    return Fail(err == EACCES || err == EPERM ? 5 : kFtpFileNotFound, std::strerror(err));
  }
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    file = nullptr;
    return Fail(kFtpFileNotFound, {});
  }
  size = st.st_size;
  return {};
}

FtpError CheckRemoteName(const std::string& remoteName) {
  if (remoteName.empty() || remoteName.back() == '/') return Fail(kFtpInvalidParameter, "ﾌｧｲﾙ名がありません。");
  if (HasLineBreak(remoteName)) return RefuseName();
  return {};
}

}  // namespace

FtpError CurlSftpClient::Store(FILE* file, int64_t size, const std::string& absPath) {
  Perform p;
  p.url = UrlFor(absPath, false);
  p.upload = file;
  p.uploadSize = size;
  FtpError e = Run(p);
  if (!e.ok()) return e;
  curl_off_t sent = 0;
  curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_SIZE_UPLOAD_T, &sent);
  Notice(FtpNoticeKind::RequestSent, {}, static_cast<int64_t>(sent));
  return {};
}

// The size the server holds, from its stat of the file.
FtpError CurlSftpClient::StoredSize(const std::string& absPath, int64_t& size) {
  Perform p;
  p.url = UrlFor(absPath, false);
  p.noBody = true;
  p.capped = true;
  if (FtpError e = Run(p); !e.ok()) return e;
  curl_off_t length = -1;
  curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  size = length;
  return {};
}

FtpError CurlSftpClient::PutFile(const std::string& localPath, const std::string& remoteName) {
  if (FtpError e = CheckRemoteName(remoteName); !e.ok()) return e;
  if (!curl_) return Fail(kFtpIncorrectHandleState, "接続されていません。");
  FILE* file = nullptr;
  int64_t size = 0;
  if (FtpError e = OpenLocal(localPath, file, size); !e.ok()) return e;
  FtpError e = Store(file, size, Resolve(remoteName));
  std::fclose(file);
  return e;
}

// SFTP's rename keeps an existing target (OpenSSH's server among others): the old file goes
// first there, and a later file of the same pass goes that road at once.
FtpError CurlSftpClient::PlaceFile(const std::string& tempPath, const std::string& finalPath) {
  const std::string rename = "rename " + QuotedPath(tempPath) + " " + QuotedPath(finalPath);
  if (!renameOverRefused_) {
    FtpError e = RunQuotes({rename});
    if (e.code != kFtpServerError) return e;
    renameOverRefused_ = true;
  }
  return RunQuotes({"*rm " + QuotedPath(finalPath), rename});
}

FtpError CurlSftpClient::PublishFile(const std::string& localPath, const std::string& remoteName) {
  if (FtpError e = CheckRemoteName(remoteName); !e.ok()) return e;
  if (!curl_) return Fail(kFtpIncorrectHandleState, "接続されていません。");
  FILE* file = nullptr;
  int64_t size = 0;
  if (FtpError e = OpenLocal(localPath, file, size); !e.ok()) return e;
  const std::string finalPath = Resolve(remoteName);
  const std::string tempPath = Resolve(TemporaryNameFor(remoteName));
  FtpError e = Store(file, size, tempPath);
  std::fclose(file);
  int64_t stored = -1;
  if (e.ok()) e = StoredSize(tempPath, stored);
  if (e.ok() && stored != size)
    e = Fail(kFtpServerError, Format("ｻｲｽﾞが一致しません (送信 %lld, ｻｰﾊﾞｰ %lld ﾊﾞｲﾄ)", static_cast<long long>(size),
                                     static_cast<long long>(stored)));
  if (e.ok()) e = PlaceFile(tempPath, finalPath);
  if (!e.ok() && !IsConnectionFailure(e.code)) RunQuotes({"*rm " + QuotedPath(tempPath)});
  return e;
}

bool CurlSftpClient::FolderExists(const std::string& path) {
  if (path.empty() || HasLineBreak(path) || !curl_) return false;
  // The server's stat of "path/" fails for a file as for nothing there.
  Perform p;
  p.url = UrlFor(Resolve(path), true);
  p.noBody = true;
  p.fileTime = true;
  p.capped = true;
  if (!Run(p).ok()) return false;
  long time = -1;
  curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_FILETIME, &time);
  return time != -1;
}

FtpError CurlSftpClient::DeleteFile(const std::string& name) {
  if (name.empty()) return Fail(kFtpInvalidParameter, {});
  if (HasLineBreak(name)) return RefuseName();
  return RunQuotes({"rm " + QuotedPath(Resolve(name))});
}

FtpError CurlSftpClient::CreateDirectory(const std::string& name) {
  if (name.empty()) return Fail(kFtpInvalidParameter, {});
  if (HasLineBreak(name)) return RefuseName();
  return RunQuotes({"mkdir " + QuotedPath(Resolve(name))});
}

FtpError CurlSftpClient::RemoveDirectory(const std::string& name) {
  if (name.empty()) return Fail(kFtpInvalidParameter, {});
  if (HasLineBreak(name)) return RefuseName();
  return RunQuotes({"rmdir " + QuotedPath(Resolve(name))});
}

FtpError CurlSftpClient::Rename(const std::string& oldName, const std::string& newName) {
  if (oldName.empty() || newName.empty()) return Fail(kFtpInvalidParameter, {});
  if (HasLineBreak(oldName) || HasLineBreak(newName)) return RefuseName();
  return RunQuotes({"rename " + QuotedPath(Resolve(oldName)) + " " + QuotedPath(Resolve(newName))});
}

FtpError CurlSftpClient::ChangeDirectory(const std::string& path) {
  if (path.empty()) return Fail(kFtpInvalidParameter, {});
  if (HasLineBreak(path)) return RefuseName();
  if (!curl_) return Fail(kFtpIncorrectHandleState, "接続されていません。");
  if (!FolderExists(path)) return Fail(kFtpServerError, Resolve(path) + ": No such directory");
  cwd_ = Resolve(path);
  return {};
}

FtpError CurlSftpClient::CurrentDirectory(std::string& path) {
  // A request to the server, so that a dead connection shows here.
  if (FtpError e = RunQuotes({"pwd"}); !e.ok()) return e;
  path = cwd_;
  return {};
}

}  // namespace zun::ftp
