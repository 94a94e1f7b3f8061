# One row a capture, as a field sheet is typed in: the occasions become the
# periods and each animal's captures its history.

sheet <- data.frame(
  ring = c("A1", "A2", "A1", "A3", "A2", "A3", "A1", "A4", "A4"),
  date = as.Date(c("2021-04-06", "2021-04-07", "2021-05-11", "2021-05-11", "2021-05-12", "2021-06-15",
                   "2021-06-16", "2021-06-15", "2021-04-08")),
  fate = c("released", "released", "released", "released", "released", "found dead", "released", "released",
           "released"),
  stringsAsFactors = FALSE
)
# The same animals as histories of the three months.
as_histories <- data.frame(ch = c("111", "110", "011", "101"), fate = c("no", "no", "dead", "no"))

test_that("captures by month give the histories of the months", {
  fit <- obrantis_captures(sheet, id = "ring", occasion = "date", by = "month", lost = c(fate = "found dead"),
                           title = "pond")
  same <- obrantis_histories(as_histories, lost = c(fate = "dead"), title = "pond")
  expect_identical(fit$marray, same$marray)
  expect_identical(c(fit$periods, fit$animals, fit$losses), c(3L, 4L, 1L))
  expect_identical(fit$released, same$released)
})

test_that("dates, times, ISO texts and occasion numbers read alike", {
  by_date <- obrantis_captures(sheet, id = "ring", occasion = "date", by = "month", title = "pond")
  times <- transform(sheet, date = as.POSIXct(paste(date, "23:30"), tz = "Pacific/Auckland"))
  texts <- transform(sheet, date = format(date))
  numbers <- transform(sheet, date = as.integer(format(date, "%m")) - 3L)
  for (other in list(times, texts)) {
    expect_identical(obrantis_captures(other, id = "ring", occasion = "date", by = "month", title = "pond")$script,
                     by_date$script)
  }
  expect_identical(obrantis_captures(numbers, id = 1, occasion = 2, title = "pond")$marray, by_date$marray)
})

test_that("wrong captures and arguments are obrantis_error", {
  cases <- list(
    list(function() obrantis_captures(sheet, id = "ring"), "occasion"),
    list(function() obrantis_captures(sheet, id = "bird", occasion = "date"), "no column \"bird\""),
    list(function() obrantis_captures(sheet, id = "ring", occasion = "date", by = "fortnight"), "'by' must be"),
    list(function() obrantis_captures(transform(sheet, date = 1.5), id = "ring", occasion = "date"),
         "1.5 \\(row 1, column date\\)"),
    list(function() obrantis_captures(as.matrix(sheet), id = "ring", occasion = "date"), "data frame")
  )
  for (case in cases) expect_error(case[[1]](), class = "obrantis_error", regexp = case[[2]])
})
