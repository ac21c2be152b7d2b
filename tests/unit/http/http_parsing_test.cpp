// The portable halves of the HTTP client: addresses, redirect targets,
// response classification, Content-Length, request bytes, Base64 and the
// result tables.
#include <gtest/gtest.h>

#include <cerrno>

#include "http/base64.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/http_url.h"
#include "http/kqhttp_result.h"
#include "http/socket_result.h"
#include "http/trace_capture.h"

namespace kq {
namespace {

TEST(HttpUrl, AcceptedAndRefusedAddresses) {
  struct Case {
    const char* url;
    UrlParse parse;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://h/d/f.exe", UrlParse::kOk, "h", 80, "/d/f.exe"},
      {"http://h:8080/x?q=/y", UrlParse::kOk, "h", 8080, "/x?q=/y"},
      {"http://h/", UrlParse::kOk, "h", 80, "/"},
      {"http://h:65535/", UrlParse::kOk, "h", 65535, "/"},
      {"http://h", UrlParse::kNoSlash, "", 0, ""},
      {"HTTP://h/x", UrlParse::kNoScheme, "", 0, ""},
      {"xhttp://h/x", UrlParse::kOtherScheme, "", 0, ""},
      {"https://h/x", UrlParse::kOtherScheme, "", 0, ""},
      {"ftp://h/x", UrlParse::kOtherScheme, "", 0, ""},
      {"svn+ssh://h/x", UrlParse::kOtherScheme, "", 0, ""},
      {" http://h/x", UrlParse::kNoScheme, "", 0, ""},
      {"1http://h/x", UrlParse::kNoScheme, "", 0, ""},
      {"h/x", UrlParse::kNoScheme, "", 0, ""},
      {"http:///x", UrlParse::kNoHost, "", 0, ""},
      {"http://h:abc/x", UrlParse::kBadPort, "", 0, ""},
      {"http://h:0/x", UrlParse::kBadPort, "", 0, ""},
      {"http://h:65536/x", UrlParse::kBadPort, "", 0, ""},
      {"http://h:/x", UrlParse::kBadPort, "", 0, ""},
  };
  for (const Case& c : cases) {
    HttpAddress address;
    address.host = "old";
    address.port = 1;
    address.path = "/old";
    EXPECT_EQ(ParseHttpUrl(c.url, address), c.parse) << c.url;
    if (c.parse == UrlParse::kOk) {
      EXPECT_EQ(address.host, c.host) << c.url;
      EXPECT_EQ(address.port, c.port) << c.url;
      EXPECT_EQ(address.path, c.path) << c.url;
    } else {
      EXPECT_EQ(address.host, "old") << c.url;  // a refused address changes nothing
      EXPECT_EQ(address.port, 1) << c.url;
    }
  }
}

TEST(HttpUrl, AnAddressWithoutPortMeansEightyNotThePreviousPort) {
  HttpAddress address;
  ASSERT_EQ(ParseHttpUrl("http://h:8080/x", address), UrlParse::kOk);
  ASSERT_EQ(ParseHttpUrl("http://k/y", address), UrlParse::kOk);
  EXPECT_EQ(address.port, 80);
}

TEST(HttpUrl, RefusalsAreTraced) {
  TraceCapture trace;
  HttpAddress address;
  ParseHttpUrl("http://h", address);
  ParseHttpUrl("HTTP://h/x", address);
  EXPECT_NE(trace.Text().find("KQHTTP ParseURL: no slash found in url path for URL \"http://h\"\n"), std::string::npos);
  EXPECT_NE(trace.Text().find("KQHTTP ParseURL: cannot find http:// for URL \"HTTP://h/x\"\n"), std::string::npos);
}

TEST(HttpUrl, RedirectTargetsKeepTheServerAndItsPort) {
  HttpAddress onPort80{"h", "/d/f", 80};
  HttpAddress onPort8080{"h", "/d/f", 8080};
  EXPECT_EQ(RedirectTarget(onPort80, "/a/b"), "http://h/a/b");
  EXPECT_EQ(RedirectTarget(onPort80, "b"), "http://h/b");
  EXPECT_EQ(RedirectTarget(onPort8080, "/a"), "http://h:8080/a");
  EXPECT_EQ(RedirectTarget(onPort8080, "http://k/c"), "http://k/c");
  // Any scheme makes the value absolute; only http is fetched after it.
  EXPECT_EQ(RedirectTarget(onPort8080, "https://k/c"), "https://k/c");
  EXPECT_EQ(RedirectTarget(onPort80, "ftp://k/c"), "ftp://k/c");
  EXPECT_EQ(RedirectTarget(onPort8080, "//k/c"), "http://k/c");
  EXPECT_EQ(RedirectTarget(onPort80, "c/https://k"), "http://h/c/https://k");
  EXPECT_EQ(HostAndPort(onPort8080), "h:8080");
}

TEST(HttpResponse, StatusClassification) {
  struct Case {
    const char* header;
    int result;
    int status;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n", KQHTTP_SUCCESS, 200},
      {"HTTP/1.1 100 Continue\r\n\r\n", KQHTTP_SUCCESS, 100},
      {"HTTP/1.0 204 No Content\r\n\r\n", KQHTTP_ServerError, 204},
      {"HTTP/1.0 404 Not Found\r\n\r\n", KQHTTP_ServerUrlNotFound, 404},
      {"HTTP/1.0 500 Oops\r\n\r\n", KQHTTP_ServerError, 500},
      {"HTTP/1.0 99 Low\r\n\r\n", KQHTTP_ServerError, 99},
      {"HTTP/1.0\r\n\r\n", KQHTTP_ServerError, 500},
      {"HTTP/1.0 abc\r\n\r\n", KQHTTP_ServerError, 0},
      {"HTTP/1.0 99999999999999999999 Big\r\n\r\n", KQHTTP_ServerError, 2147483647},
      {"HTTP/1.0 302 Found\r\nLocation: /a\r\n\r\n", KQHTTP_Redirect, 302},
      {"HTTP/1.0 302 Found\r\n\r\n", KQHTTP_ServerUrlNotFound, 302},
      {"HTTP/1.0 200\r\n\r\n", KQHTTP_SUCCESS, 200},
  };
  for (const Case& c : cases) {
    std::string location;
    int status = -7;
    EXPECT_EQ(ClassifyResponse(c.header, "http://h/x", location, status), c.result) << c.header;
    EXPECT_EQ(status, c.status) << c.header;
  }
}

TEST(HttpResponse, FourOhFourAndMissingStatusAreTraced) {
  TraceCapture trace;
  std::string location;
  int status = 0;
  ClassifyResponse("HTTP/1.0 404 Not Found\r\n\r\n", "http://h/x", location, status);
  ClassifyResponse("nothing\r\n\r\n", "http://h/y", location, status);
  const std::string text = trace.Text();
  EXPECT_NE(text.find("KHTTP ResponseAllRight : server 404 error for url \"http://h/x\"\n"), std::string::npos);
  EXPECT_NE(text.find("KHTTP ResponseAllRight : server error 500 for url \"http://h/y\"\n"), std::string::npos);
}

TEST(HttpResponse, LocationValues) {
  struct Case {
    const char* header;
    const char* value;
  } cases[] = {
      {"HTTP/1.0 302 F\r\nLocation: /a/b\r\n\r\n", "/a/b"},
      {"HTTP/1.0 302 F\r\nLocation:http://k/c\r\n\r\n", "http://k/c"},
      {"HTTP/1.0 302 F\r\nlocation: \t  b\r\n\r\n", "b"},
      {"HTTP/1.0 302 F\r\nLocation: /a b\r\n\r\n", "/a"},
      {"HTTP/1.0 302 F\r\nContent-Location: /no\r\nLocation: /yes\r\n\r\n", "/yes"},
      {"HTTP/1.0 302 F\r\nX-Location: /no\r\n\r\n", ""},
      {"HTTP/1.0 302 F\r\nLocation: \r\n\r\n", ""},
      {"HTTP/1.0 302 F\r\nLocation: /end", "/end"},
  };
  for (const Case& c : cases) EXPECT_EQ(FindLocation(c.header), c.value) << c.header;
}

TEST(HttpResponse, ContentLengthValues) {
  struct Case {
    const char* header;
    ContentLength read;
    int32_t size;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n", ContentLength::kFound, 1234},
      {"HTTP/1.0 200 OK\r\nContent-Length:1234\r\n\r\n", ContentLength::kFound, 1234},
      {"HTTP/1.0 200 OK\r\nCONTENT-LENGTH:  \t0 \r\n\r\n", ContentLength::kFound, 0},
      {"HTTP/1.0 200 OK\r\nContent-Length: 2147483647\r\n\r\n", ContentLength::kFound, 2147483647},
      {"HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n", ContentLength::kNotANumber, -1},
      {"HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n", ContentLength::kNotANumber, -1},
      {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", ContentLength::kNotANumber, -1},
      {"HTTP/1.0 200 OK\r\nContent-Length: 1 2\r\n\r\n", ContentLength::kNotANumber, -1},
      {"HTTP/1.0 200 OK\r\nContent-Length: \r\n\r\n", ContentLength::kNotANumber, -1},
      {"HTTP/1.0 200 OK\r\nX-Content-Length: 5\r\n\r\n", ContentLength::kMissing, -1},
      {"HTTP/1.0 200 OK\r\n\r\n", ContentLength::kMissing, -1},
      {"HTTP/1.0 200 OK\r\nContent-Length: 5", ContentLength::kNoLineEnd, -1},
  };
  for (const Case& c : cases) {
    int32_t size = 99;
    EXPECT_EQ(FindContentLength(c.header, size), c.read) << c.header;
    EXPECT_EQ(size, c.size) << c.header;
  }
}

TEST(HttpRequest, BytesDirectAndThroughAProxy) {
  const char* fixed =
      "User-Agent: Mozilla/1.22 (Windows; U; 32bit)\r\nAccept: */*\r\nAccept: image/gif\r\n"
      "Accept: image/x-xbitmap\r\nAccept: image/jpeg\r\n\r\n";
  HttpRequest request;
  ProxySettings none;
  ASSERT_TRUE(BuildHttpRequest(HttpAddress{"h", "/d/f.exe", 80}, false, none, request));
  EXPECT_EQ(request.requestLine, "GET /d/f.exe HTTP/1.0\r\n");
  EXPECT_EQ(request.authorization, "");
  EXPECT_EQ(request.headerBlock, std::string("Host: h\r\n") + fixed);

  ProxySettings proxy;
  proxy.useProxyAuthorization = true;
  proxy.proxyUser = "Aladdin";
  proxy.proxyPassword = "open sesame";
  ASSERT_TRUE(BuildHttpRequest(HttpAddress{"h", "/x", 8080}, true, proxy, request));
  EXPECT_EQ(request.requestLine, "GET http://h:8080/x HTTP/1.0\r\n");
  EXPECT_EQ(request.authorization, "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");
  EXPECT_EQ(request.headerBlock, std::string("Host: h:8080\r\n") + fixed);
}

TEST(HttpRequest, APieceLongerThanTheRequestBufferIsRefused) {
  HttpRequest request;
  ProxySettings none;
  const size_t frame = std::string("GET  HTTP/1.0\r\n").size();
  const std::string fits = "/" + std::string(kRequestBufferSize - 1 - frame - 1, 'a');
  EXPECT_TRUE(BuildHttpRequest(HttpAddress{"h", fits, 80}, false, none, request));
  EXPECT_EQ(request.requestLine.size(), kRequestBufferSize - 1);
  EXPECT_FALSE(BuildHttpRequest(HttpAddress{"h", fits + "a", 80}, false, none, request));
}

TEST(Base64, Rfc4648Vectors) {
  const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
                              {"\xff\xfe", "//4="}};
  for (auto& v : vectors) EXPECT_EQ(Base64Encode(v[0]), v[1]) << v[0];
}

TEST(HttpResults, NamesAndMappings) {
  EXPECT_EQ(KQHTTPResultName(0), "KQHTTP_SUCCESS");
  EXPECT_EQ(KQHTTPResultName(12), "KQHTTP_OutOfMemory");
  EXPECT_EQ(KQHTTPResultName(-1), "KQHTTP_Error");
  EXPECT_EQ(KQHTTPResultName(13), "INVALID_KQHTTPERROR");
  EXPECT_EQ(KQHTTPResultName(14), "KQHTTP_UnsupportedScheme");
  EXPECT_EQ(KQHTTPResultName(15), "INVALID_KQHTTPERROR");
  EXPECT_EQ(BlockSockErrName(0), "CBlockingSocket::Socket_Sucess ");
  EXPECT_EQ(BlockSockErrName(2), "CBlockingSocket::Socket_NetworkError ");
  EXPECT_EQ(BlockSockErrName(3), "INVALID_BLOCKSOCKERROR");
  EXPECT_EQ(MapBlockSockErrToKQHTTPErr(Socket_Timeout), KQHTTP_ServerTimeOut);
  EXPECT_EQ(MapBlockSockErrToKQHTTPErr(Socket_NetworkError), KQHTTP_ServerTimeOut);
  EXPECT_EQ(MapBlockSockErrToKQHTTPErr(Socket_NotInitialised), KQHTTP_WSAStartupError);
  EXPECT_EQ(MapBlockSockErrToKQHTTPErr(42), KQHTTP_Error);
  EXPECT_EQ(MapErrnoToKQHTTPResult(ENOENT), KQHTTP_ParentDirNotExist);
  EXPECT_EQ(MapErrnoToKQHTTPResult(EACCES), KQHTTP_PermissionDenied);
  EXPECT_EQ(MapErrnoToKQHTTPResult(ENOSPC), KQHTTP_NoSpaceLeft);
  EXPECT_EQ(MapErrnoToKQHTTPResult(ENOMEM), KQHTTP_OutOfMemory);
  EXPECT_EQ(MapErrnoToKQHTTPResult(EBADF), KQHTTP_Error);
}

TEST(SocketResults, WinsockErrorTableWithItsTraces) {
  struct Case {
    long error;
    int result;
  } cases[] = {{0, 0},      {10004, 1},  {10014, 1},  {10058, 1},  {10060, 1},  {10061, 1},  {11001, 1},
               {11002, 1},  {11003, 1},  {11004, 1},  {10050, 2},  {10051, 2},  {10064, 2},  {10065, 2},
               {10093, 3},  {10013, -1}, {10036, -1}, {10037, -1}, {10039, -1}, {10042, -1}, {10043, -1},
               {10044, -1}, {10045, -1}, {10046, -1}, {10047, -1}, {10048, -1}, {10049, -1}, {10056, -1},
               {10057, -1}, {10053, -1}, {10054, -1}, {10038, -1}, {10055, -1}};
  for (const Case& c : cases) EXPECT_EQ(MapWinSockErrorNumber(c.error), c.result) << c.error;
  TraceCapture trace;
  MapWinSockErrorNumber(10061);
  MapWinSockErrorNumber(10054);
  MapWinSockErrorNumber(0);
  EXPECT_EQ(trace.Text(),
            "CBlockingSocket::MapWinSockErrToBlockSockErr : winsock error 10061 \n"
            "CBlockingSocket::MapWinSockErrToBlockSockErr : unhandled winsock error 10054.\n"
            "MAPPING Winsock ERROR_SUCCESS TO SUCCESS, DID YOU USE THIS CORRECTLY?\n");
}

}  // namespace
}  // namespace kq
