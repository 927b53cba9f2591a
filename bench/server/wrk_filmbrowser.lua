-- The inspiration page's list request, as the app posts it.
wrk.method = "POST"
wrk.body = "action=filmbrowser"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
