-- The login form's request with all four variables; the account is made by load.sh.
wrk.method = "POST"
wrk.body = "name=Belastning&password=hemmelig%20kode&email=&action=login"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
local failed = 0
response = function(status, headers, body)
  if not string.find(body, '"success":true', 1, true) then failed = failed + 1 end
end
done = function(summary, latency, requests)
  io.write(string.format("replies without success: %d\n", failed))
end
