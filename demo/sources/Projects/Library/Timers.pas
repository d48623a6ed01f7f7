unit Timers;

interface

procedure RunTimers;

implementation

procedure RunTimers;
begin
  WriteLn('Timers');
end;

end.
