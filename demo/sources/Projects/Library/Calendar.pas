unit Calendar;

interface

procedure RunCalendar;

implementation

procedure RunCalendar;
begin
  WriteLn('Calendar');
end;

end.
